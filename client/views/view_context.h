#pragma once
#include "platform/program_folder.h"

#include <QHash>
#include <QPixmap>
#include <QString>

namespace darvell {

class ActivityLog;
class Clock;
class Dialogs;
class Launcher;
class RequestLayer;
class ViewOperations;
class ViewSession;

// Pictures of the program folder's img/ by file name ("img/tel.gif"), loaded once.
class Pictures {
public:
    explicit Pictures(ProgramFolder folder) : folder_(std::move(folder)) {}
    const QPixmap& get(const QString& name);
    QString path(const QString& name) const { return folder_.file(name); }

private:
    ProgramFolder folder_;
    QHash<QString, QPixmap> cache_;
};

// The collaborators every list of the working panel uses.
struct ViewContext {
    RequestLayer& requests;
    ViewSession& session;
    ViewOperations& operations;
    ActivityLog& log;
    Dialogs& dialogs;
    const Clock& clock;
    Launcher& launcher;
    ProgramFolder folder;
    Pictures& pictures;

    // "mainFrm" entry with the label and "except=|message|".
    void log_failure(const QString& label, const QString& message) const;
};

// The web administration, logged in with the given id and password, at a
// class-and-tab text such as "homepage@tab=oneonone".
void open_admin_page(const ViewContext& context, const QString& user_id, const QString& password,
                     const QString& page);

} // namespace darvell
