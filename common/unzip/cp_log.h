#pragma once
#include <filesystem>
#include <mutex>
#include <string>

namespace darvell {

// The updater's diagnostic log: one file "u_log.log" in the log folder,
// recreated when the writer is constructed. Lines are
// "[level] YYYY-MM-DD HH:MM:SS:message\r\n"; a file that cannot be opened is
// skipped silently. Safe to call from any thread; lines are appended whole.
class CPLog {
public:
    enum Level { kProgress = 0, kError = 1, kFailure = 2 };

    // `folder` empty = DefaultFolder(). The folder is created when missing.
    explicit CPLog(std::filesystem::path folder = {});

    // $XDG_STATE_HOME/darvell/, or ~/.local/state/darvell/.
    static std::filesystem::path DefaultFolder();

    const std::filesystem::path& file() const { return file_; }

    // printf-style message.
    void Write(int level, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void WriteText(int level, const std::string& text);

private:
    void AppendRaw(const std::string& line);

    std::filesystem::path file_;
    std::mutex mutex_;
};

} // namespace darvell
