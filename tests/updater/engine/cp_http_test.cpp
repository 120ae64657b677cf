/*
 * Exercises CPHttp against a local FileServer serving a temporary root. It covers block-wise
 * downloads with progress callbacks, base paths, status handling, aborting from another thread, a
 * server that never answers, URL splitting and DownloadUrlToFile. Progress records begin and end
 * lines and counts blocks under a mutex, because the async download calls it while the test thread
 * waits on the condition variable. Fixture tests start with a 100000-byte file in a folder whose
 * name has a space, plus an empty file.
 */
#include "standin/fileserver/file_server.h"
#include "updater/engine/cp_http.h"

#include "engine_fixture.h"

#include <arpa/inet.h>
#include <future>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace darvell {
namespace {

using testing::ReadAll;
using testing::WriteAll;
namespace fs = std::filesystem;

class Progress : public IHttpProgress {
public:
    void OnHttpBegin(const std::string& name, std::int64_t size) override {
        std::lock_guard lock(m);
        log.push_back("begin " + name + " " + std::to_string(size));
    }
    void OnHttpEnd(const std::string& name, std::int64_t bytes, std::int64_t size) override {
        std::lock_guard lock(m);
        log.push_back("end " + name + " " + std::to_string(bytes) + "/" + std::to_string(size));
    }
    void OnHttpBlock(const std::string&, int block, std::int64_t, std::int64_t) override {
        std::lock_guard lock(m);
        max_block = std::max(max_block, block);
        ++blocks;
        cv.notify_all();
    }
    // Returns false if n blocks have not arrived within 30 s, so a hung transfer fails the test
    // instead of blocking it.
    bool WaitBlocks(int n) {
        std::unique_lock lock(m);
        return cv.wait_for(lock, std::chrono::seconds(30), [&] { return blocks >= n; });
    }
    std::mutex m;
    std::condition_variable cv;
    std::vector<std::string> log;
    int max_block = 0;
    int blocks = 0;
};

class CPHttpTest : public ::testing::Test {
protected:
    void SetUp() override {
        WriteAll(root() / "rel/sub dir/big.bin", std::string(100000, 'b'));
        WriteAll(root() / "rel/empty.bin", "");
        ASSERT_TRUE(server.Start());
    }
    fs::path root() const { return fs::path(temp.path().toStdString()) / "root"; }
    fs::path out(const std::string& n) const {
        return fs::path(temp.path().toStdString()) / "out" / n;
    }

    testing::TempFolder temp;
    // Members initialise in declaration order, so temp exists before the server reads root().
    // SetUp writes the files before starting the server.
    FileServer server{FileServer::Options{root(), {}, {}}};
};

// Blocks never exceed 8192 bytes, so 100000 bytes need at least 100000 / 8192 = 12 blocks in
// integer division.
TEST_F(CPHttpTest, DownloadsInBlocksOfAtMost8192BytesWithSizeFromTheHeader) {
    CPHttp http;
    Progress progress;
    http.SetProgress(&progress);
    ASSERT_TRUE(http.Open("http://127.0.0.1", "", "", server.port()));
    // The base path gains a trailing slash, and relative names are joined onto it: "sub
    // dir/big.bin" becomes "/rel/sub dir/big.bin", which must be requested exactly once.
    http.SetBasePath("/rel");
    EXPECT_EQ(http.BasePath(), "/rel/");
    // Missing parent folders of the output file are created.
    ASSERT_TRUE(http.Download("sub dir/big.bin", out("deep/folders/big.bin"), 0));
    EXPECT_EQ(ReadAll(out("deep/folders/big.bin")), std::string(100000, 'b'));
    EXPECT_LE(progress.max_block, 8192);
    EXPECT_GE(progress.blocks, 100000 / 8192);
    // A given size is reported as it is; the received length is not compared with it.
    ASSERT_TRUE(http.Download("empty.bin", out("empty.bin"), 77));
    EXPECT_TRUE(fs::exists(out("empty.bin")));
    EXPECT_EQ(progress.log, (std::vector<std::string>{"begin sub dir/big.bin 100000",
                                                      "end sub dir/big.bin 100000/100000",
                                                      "begin empty.bin 77", "end empty.bin 0/77"}));
    EXPECT_EQ(server.CountRequests("/rel/sub dir/big.bin"), 1);
}

TEST_F(CPHttpTest, StatusOutside200To299FailsWithoutWritingTheFile) {
    // Only empty.bin is forced to 503; missing.bin gets a 404 because no such file exists in the
    // root.
    server.SetFilter([](const std::string& path) { return path == "/rel/empty.bin" ? 503 : 0; });
    WriteAll(out("kept.bin"), "old");
    CPHttp http;
    // The later 503 shows that Open takes "/rel" from a host string without a scheme and uses it
    // as the base path.
    ASSERT_TRUE(http.Open("127.0.0.1/rel", "", "", server.port()));
    EXPECT_FALSE(http.Download("missing.bin", out("missing.bin"), 0));
    EXPECT_EQ(http.LastStatus(), 404);
    EXPECT_FALSE(fs::exists(out("missing.bin")));
    // A failed download leaves an existing file at the target unchanged.
    EXPECT_FALSE(http.Download("empty.bin", out("kept.bin"), 0));
    EXPECT_EQ(http.LastStatus(), 503);
    EXPECT_EQ(ReadAll(out("kept.bin")), "old");
    // An empty name fails, as does a download on a connection that was never opened.
    EXPECT_FALSE(http.Download("", out("x"), 0));
    CPHttp closed;
    EXPECT_FALSE(closed.Download("empty.bin", out("x"), 0));
}

TEST_F(CPHttpTest, AbortFromAnotherThreadEndsAStalledTransferAndRemovesTheFile) {
    // The server stalls big.bin after 10000 bytes, so the download blocks mid-transfer. The test
    // waits for a first block, aborts from a separate thread, and expects the partial file to be
    // removed.
    server.StallAfter(10000, "big.bin");
    CPHttp http;
    Progress progress;
    http.SetProgress(&progress);
    ASSERT_TRUE(http.Open("http://127.0.0.1", "", "", server.port()));
    auto result = std::async(std::launch::async, [&] {
        return http.Download("/rel/sub dir/big.bin", out("big.bin"), 0);
    });
    ASSERT_TRUE(progress.WaitBlocks(1));
    std::thread([&] { http.Abort(); }).join();
    EXPECT_FALSE(result.get());
    EXPECT_FALSE(fs::exists(out("big.bin")));
    // After Release the same CPHttp object downloads the whole file again.
    server.Release();
    // The connection works again for the next download.
    ASSERT_TRUE(http.Download("/rel/sub dir/big.bin", out("big.bin"), 0));
    EXPECT_EQ(fs::file_size(out("big.bin")), 100000u);
}

TEST(CPHttp, AServerThatDoesNotAnswerWithinTheSendLimitFails) {
    // A listening socket that never accepts: the connection opens, no answer comes.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // The listening backlog completes the TCP handshake without accept(), so Open succeeds and
    // only the wait for an answer can fail.
    ASSERT_EQ(::listen(fd, 4), 0);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    testing::TempFolder t;
    // The second settings field is the send limit; here it is 300.
    CPHttp http(HttpSettings{{}, 300});
    ASSERT_TRUE(http.Open("127.0.0.1", "", "", ntohs(addr.sin_port)));
    EXPECT_FALSE(http.Download("u_ver.dat", fs::path(t.path().toStdString()) / "u_ver.dat", 0));
    // No output file is left when no answer came.
    EXPECT_FALSE(fs::exists(fs::path(t.path().toStdString()) / "u_ver.dat"));
    ::close(fd);
}

// A URL without a scheme means plain http. The scheme matches regardless of case while the host
// keeps its case. Ports 80 and 443 and the path "/" fill in what is missing. Ports above 65535,
// empty hosts and schemes other than http and https are rejected.
TEST(CPHttp, SplitUrlAcceptsHttpAndHttpsOnly) {
    struct Case {
        const char* url;
        bool ok;
        bool tls;
        const char* host;
        int port;
        const char* path;
    } cases[] = {
        {"http://127.0.0.1:8080/updates/x", true, false, "127.0.0.1", 8080, "/updates/x"},
        {"https://example.test", true, true, "example.test", 443, "/"},
        {"HTTP://Host", true, false, "Host", 80, "/"},
        {"host.test:81/a", true, false, "host.test", 81, "/a"},
        {"ftp://host/a", false, false, "", 0, ""},
        {"http://host:99999/", false, false, "", 0, ""},
        {"http://:80/", false, false, "", 0, ""},
    };
    for (const Case& c : cases) {
        UrlParts p;
        ASSERT_EQ(SplitUrl(c.url, p), c.ok) << c.url;
        if (!c.ok)
            continue;
        EXPECT_EQ(p.tls, c.tls) << c.url;
        EXPECT_EQ(p.host, c.host) << c.url;
        EXPECT_EQ(p.port, c.port) << c.url;
        EXPECT_EQ(p.path, c.path) << c.url;
    }
}

TEST_F(CPHttpTest, DownloadUrlToFileAddsTheSchemeAndRefusesOthers) {
    const std::string addr = "127.0.0.1:" + std::to_string(server.port());
    EXPECT_TRUE(DownloadUrlToFile(addr + "/rel/empty.bin", out("e1.bin")));
    EXPECT_TRUE(fs::exists(out("e1.bin")));
    EXPECT_FALSE(DownloadUrlToFile("ftp://" + addr + "/rel/empty.bin", out("e2.bin")));
    EXPECT_FALSE(fs::exists(out("e2.bin")));
}

} // namespace
} // namespace darvell
