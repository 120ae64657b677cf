/*
 * Checks the log writer. A new CPLog starts a fresh file in its folder, dropping text from an
 * earlier instance, and begins it with a reset line. Each line is a bracketed level, a date and
 * time, then printf-style text ending in CRLF. Lines from concurrent writers never mix. The
 * default folder comes from XDG_STATE_HOME, or from HOME when that is unset.
 */
#include "common/unzip/cp_log.h"

#include "temp_folder.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <thread>
#include <vector>

namespace darvell {
namespace {

namespace fs = std::filesystem;

// Read in binary so the CRLF endings reach the regex unchanged.
std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(CPLog, StartsAfreshWithResetLineAndWritesLevelTimeAndText) {
    testing::TempFolder t;
    const fs::path folder = fs::path(t.path().toStdString()) / "state/darvell";
    {
        CPLog old(folder);
        old.Write(0, "from the last run");
    }
    CPLog log(folder);
    EXPECT_EQ(log.file(), folder / "u_log.log");
    // kError is written as [1] and kProgress as [0], as the pattern below requires.
    log.Write(CPLog::kError, "Create : error (code:%d)", 1020);
    log.WriteText(CPLog::kProgress, "plain");
    const std::string text = ReadAll(log.file());
    EXPECT_EQ(text.find("from the last run"), std::string::npos);
    const std::regex pattern(
        "<--- Reset --->\r\n"
        "\\[1\\] \\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}:Create : error \\(code:1020\\)\r\n"
        "\\[0\\] \\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}:plain\r\n");
    // regex_match must cover the whole text, so any extra or leftover line fails the test.
    EXPECT_TRUE(std::regex_match(text, pattern)) << text;
}

TEST(CPLog, LinesFromManyThreadsStayWhole) {
    testing::TempFolder t;
    CPLog log(fs::path(t.path().toStdString()));
    std::vector<std::thread> threads;
    // There are 4 threads × 200 lines = 800 lines of about 130 characters each. A write split by
    // another thread shows up as a line the regex rejects.
    for (int w = 0; w < 4; ++w)
        threads.emplace_back([&, w] {
            for (int i = 0; i < 200; ++i)
                log.Write(0, "worker %d line %d %s", w, i, std::string(100, 'x').c_str());
        });
    for (auto& th : threads)
        th.join();
    std::ifstream in(log.file(), std::ios::binary);
    std::string line;
    int count = 0;
    // getline splits only at '\n', so each line keeps its '\r', and the pattern ends with it.
    const std::regex whole("\\[0\\] [-0-9]{10} [:0-9]{8}:worker [0-3] line \\d+ x{100}\r");
    // The first line is the reset marker and is not counted.
    std::getline(in, line); // reset line
    while (std::getline(in, line)) {
        EXPECT_TRUE(std::regex_match(line, whole)) << line;
        ++count;
    }
    EXPECT_EQ(count, 800);
}

TEST(CPLog, DefaultFolderFollowsXdgStateHome) {
    // The variable is saved and put back at the end so later tests see the same environment. If it
    // was unset before, it stays unset after the unsetenv below.
    const char* old_state = std::getenv("XDG_STATE_HOME");
    const std::string saved = old_state ? old_state : "";
    setenv("XDG_STATE_HOME", "/x/state", 1);
    EXPECT_EQ(CPLog::DefaultFolder(), fs::path("/x/state/darvell"));
    unsetenv("XDG_STATE_HOME");
    const char* home = std::getenv("HOME");
    // This mirrors the fallback the test expects: HOME, or /tmp when HOME is missing, plus
    // .local/state/darvell.
    EXPECT_EQ(CPLog::DefaultFolder(), fs::path(home ? home : "/tmp") / ".local/state/darvell");
    if (old_state)
        setenv("XDG_STATE_HOME", saved.c_str(), 1);
}

} // namespace
} // namespace darvell
