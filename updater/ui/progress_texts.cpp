/*
 * Formats the progress display's numbers; byte counts are shown in whole KB by integer division,
 * so 1500 bytes shows as 1.
 */
#include "updater/ui/progress_texts.h"

namespace darvell {

QString rate_text(std::int64_t bytes_per_second) {
    return QStringLiteral("%1KB/초").arg(bytes_per_second / 1024);
}

QString size_text(std::int64_t bytes, std::int64_t total) {
    return QStringLiteral("%1KB/%2KB").arg(bytes / 1024).arg(total / 1024);
}

QString remaining_text(std::int64_t seconds) {
    // Under a minute only seconds are shown; 125 seconds gives 2 minutes and 5 seconds.
    if (seconds < 60)
        return QStringLiteral("%1초").arg(seconds);
    return QStringLiteral("%1분 %2초").arg(seconds / 60).arg(seconds % 60);
}

QString file_count_text(int begun, int total) {
    return QStringLiteral("%1/%2").arg(begun).arg(total);
}

} // namespace darvell
