#pragma once
// The day's reminders from the service kept in "calendar.txt" (code page 949), one
// "HH:MM|lead minutes|text|shown" line each; the check starts the reminder program
// once for an entry whose lead time has begun.
#include "platform/program_folder.h"

#include <QString>

namespace darvell {

class Clock;
class Launcher;
class RequestLayer;

class CalendarReminders {
public:
    CalendarReminders(RequestLayer& requests, const Clock& clock, Launcher& launcher,
                      ProgramFolder folder)
        : requests_(requests), clock_(clock), launcher_(launcher), folder_(std::move(folder)) {}

    // Downloads the user's reminders of the day and rewrites the file, all unshown.
    void get_calendar(const QString& u_num);
    // The 10-second check.
    void check_calendar();

    QString file() const { return folder_.file(QStringLiteral("calendar.txt")); }
    QString program() const;

private:
    RequestLayer& requests_;
    const Clock& clock_;
    Launcher& launcher_;
    ProgramFolder folder_;
};

} // namespace darvell
