/*
 * Downloads the user's reminders for the day into a text file and launches the reminder program
 * for entries whose lead window has opened, marking them so each one runs once. get_calendar
 * writes every entry with a trailing flag of "0", and check_calendar reads the same file back
 * through file() and rewrites it, setting "1" on the entries it just launched. Both rely on the
 * "time|lead|text|flag" line layout, which is why get_calendar strips "|" and line breaks from the
 * text. Errors in either method are caught and swallowed.
 */
#include "client/views/calendar_reminders.h"

// request_layer.h holds a QPointer<QWidget>, which needs the whole class.
#include <QWidget>

#include "client/core/cfunction.h"
#include "client/core/request_layer.h"
#include "platform/clock.h"
#include "platform/launcher.h"

#include <QStringList>

namespace darvell {

QString CalendarReminders::program() const {
#ifdef Q_OS_WIN
    // On Windows the program is "alrim.exe" in the program folder; elsewhere it is "alrim".
    return folder_.file(QStringLiteral("alrim.exe"));
#else
    return folder_.file(QStringLiteral("alrim"));
#endif
}

void CalendarReminders::get_calendar(const QString& u_num) {
    try {
        requests_.clear_param();
        requests_.add_param(QStringLiteral("pKind"), QStringLiteral("get_calendar"));
        requests_.add_param(QStringLiteral("u_num"), u_num);
        // The answer is read back from requests_.dgrid after this call.
        requests_.get_data1(requests_.get_data_url(), requests_.make_param());
        const ResultGrid& g = requests_.dgrid;
        QStringList lines;
        // An empty grid, or a first cell of "error" or "null", means no entries, and the file is
        // then rewritten empty rather than left as it was.
        const bool no_data = g.row_count() == 0 || g.column_count() == 0 ||
                             g.cell(0, 0) == QLatin1String("error") ||
                             g.cell(0, 0) == QLatin1String("null");
        if (!no_data) {
            const int time = g.find_column(QStringLiteral("s_date_t"));
            const int lead = g.find_column(QStringLiteral("alrim"));
            const int text = g.find_column(QStringLiteral("kakao_code"));
            for (int r = 0; r < g.row_count(); ++r) {
                // A "|" or line break inside the text would split the entry.
                QString code = g.cell(r, text);
                code.replace(QLatin1Char('|'), QLatin1Char(' '));
                code.replace(QLatin1Char('\r'), QLatin1Char(' '));
                code.replace(QLatin1Char('\n'), QLatin1Char(' '));
                // Each entry becomes a line such as "09:30|10|text|0". Every freshly downloaded
                // entry starts with the shown flag at 0.
                lines << g.cell(r, time) + QLatin1Char('|') + g.cell(r, lead) + QLatin1Char('|') +
                             code + QStringLiteral("|0");
            }
        }
        // Lines are joined with CRLF, and a trailing CRLF is added; with no lines, an empty string
        // is written.
        write_file(file(), lines.isEmpty()
                               ? QString()
                               : lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    } catch (...) {
        // A failed download keeps the last file.
    }
}

namespace {

// Trims the text and parses it as an integer. The result is stored even when the parse fails, and
// the return value tells whether it succeeded.
bool to_int(const QString& text, int* value) {
    bool ok = false;
    *value = text.trimmed().toInt(&ok);
    return ok;
}

} // namespace

void CalendarReminders::check_calendar() {
    try {
        const QString text = read_file(file());
        if (text.trimmed().isEmpty())
            return;
        const QTime now_time = clock_.now().time();
        // Minutes since midnight, so 14:05 gives 845; it is compared with the entries' times in
        // the same unit.
        const int now = now_time.hour() * 60 + now_time.minute();
        QStringList out;
        const QStringList lines = QString(text)
                                      .replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
                                      .split(QLatin1Char('\n'));
        for (const QString& line : lines) {
            if (line.trimmed().isEmpty())
                continue;
            const QStringList f = line.split(QLatin1Char('|'));
            if (f.size() < 4)
                continue;
            int hour = 0, minute = 0, lead = 0, shown = 0;
            // The time field needs at least 5 characters, with hours at positions 0–1 and minutes
            // at 3–4, so "09:30" gives 9 and 30. Any line that fails a parse is left out of the
            // rewritten file.
            if (f[0].size() < 5 || !to_int(f[0].mid(0, 2), &hour) ||
                !to_int(f[0].mid(3, 2), &minute) || !to_int(f[1], &lead) || !to_int(f[3], &shown))
                continue;
            const int event = hour * 60 + minute;
            // An event at 09:30 (570) with a lead of 10 gives a start of 560, so it fires for any
            // check from 09:20 up to, but not including, 09:30.
            const int start = event - lead;
            const QString head = f[0] + QLatin1Char('|') + f[1] + QLatin1Char('|') + f[2];
            // Only an entry still flagged 0 is launched. Once the event time passes, an entry that
            // was never launched keeps its 0 but no longer matches.
            if (shown == 0 && start <= now && now < event) {
                out << head + QStringLiteral("|1");
                // The entry's text is passed as the program's one argument.
                launcher_.start_program(program(), {f[2]}, folder_.path());
            } else {
                out << head + QLatin1Char('|') + QString::number(shown);
            }
        }
        // Every parsed line is written back with its flag, so the next check sees "1" and skips
        // the entries already launched.
        write_file(file(), out.isEmpty()
                               ? QString()
                               : out.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    } catch (...) {
        // Failures of the check are swallowed.
    }
}

} // namespace darvell
