#pragma once
#include <QString>
#include <cstdint>

namespace darvell {

// Texts of the progress display.
QString rate_text(std::int64_t bytes_per_second);          // "%dKB/초"
QString size_text(std::int64_t bytes, std::int64_t total); // "%dKB/%dKB"
QString remaining_text(std::int64_t seconds);              // "%d초" or "%d분 %d초"
QString file_count_text(int begun, int total);             // "%d/%d"

} // namespace darvell
