/*
 * Keeps the updater's log file: the constructor picks and creates the folder, deletes any earlier
 * u_log.log and writes a reset marker. Write formats printf-style text, WriteText prefixes the
 * level and local time, and AppendRaw appends each line under the mutex, opening and closing the
 * file every time.
 */
#include "common/unzip/cp_log.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <system_error>

namespace darvell {

CPLog::CPLog(std::filesystem::path folder) {
    if (folder.empty())
        folder = DefaultFolder();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    file_ = folder / "u_log.log";
    // A missing old file is not an error here; every failure is absorbed by ec.
    std::filesystem::remove(file_, ec);
    AppendRaw("<--- Reset --->\r\n");
}

std::filesystem::path CPLog::DefaultFolder() {
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state && *state)
        return std::filesystem::path(state) / "darvell";
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home && *home ? home : "/tmp") / ".local" / "state" / "darvell";
}

void CPLog::Write(int level, const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    // Measures on a copy because a va_list can be consumed only once; the second pass gets size +
    // 1 for the terminating null that std::string keeps room for. A negative result gives an empty
    // message.
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text(n > 0 ? static_cast<size_t>(n) : 0, '\0');
    if (n > 0)
        std::vsnprintf(text.data(), text.size() + 1, format, args);
    va_end(args);
    WriteText(level, text);
}

void CPLog::WriteText(int level, const std::string& text) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    char prefix[64];
    std::snprintf(prefix, sizeof prefix, "[%d] %s:", level, stamp);
    AppendRaw(prefix + text + "\r\n");
}

void CPLog::AppendRaw(const std::string& line) {
    std::lock_guard lock(mutex_);
    // No handle stays open between lines, so each line is complete in the file once the call
    // returns.
    std::FILE* f = std::fopen(file_.c_str(), "ab");
    if (!f)
        return;
    std::fwrite(line.data(), 1, line.size(), f);
    std::fclose(f);
}

} // namespace darvell
