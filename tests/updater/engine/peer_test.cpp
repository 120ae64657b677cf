// The engine against real peers: nginx serving a packed release folder, and
// the stand-in file server over TLS with a certificate of a throwaway CA.
#include "standin/fileserver/file_server.h"
#include "updater/engine/cp_update.h"

#include "engine_fixture.h"

#include <arpa/inet.h>
#include <csignal>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Passed to posix_spawn, so nginx inherits the test's environment.
extern char** environ;

namespace darvell {
namespace {

using namespace darvell::testing;
namespace fs = std::filesystem;

// The same UTC+9 zone as the engine tests, used for installed file times.
const FixedTimeZone kSeoul(9 * 3600);

int FreeLoopbackPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    // sin_port stays 0, so bind lets the system pick a port, which getsockname reads back.
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    // The socket is closed before returning, so the port is free for nginx to bind.
    return ntohs(addr.sin_port);
}

bool Accepts(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // One connect attempt, used by Start as a readiness probe.
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

// nginx in the foreground with its own prefix, configuration and port.
class Nginx {
public:
    // The configuration keeps the pid, logs and temp paths under the prefix and serves root on the
    // chosen loopback port.
    Nginx(const fs::path& prefix, const fs::path& root) : prefix_(prefix) {
        fs::create_directories(prefix / "logs");
        port_ = FreeLoopbackPort();
        const std::string p = prefix.string();
        std::string conf;
        // When the test runs as root, nginx workers also run as root so they can read the test
        // folders.
        if (::geteuid() == 0)
            conf += "user root;\n"; // the test folders are private to this user
        // With daemon off, the spawned pid stays the master process, which the destructor signals
        // and reaps.
        conf += "daemon off;\nworker_processes 1;\npid " + p + "/nginx.pid;\n";
        conf += "error_log " + p + "/logs/error.log;\n";
        conf += "events { worker_connections 64; }\n";
        conf += "http {\n  access_log " + p + "/logs/access.log;\n";
        // Each temp path goes under the prefix, so nginx writes nothing outside it.
        for (const char* t : {"client_body", "proxy", "fastcgi", "uwsgi", "scgi"})
            conf += std::string("  ") + t + "_temp_path " + p + "/" + t + ";\n";
        conf += "  default_type application/octet-stream;\n";
        conf += "  server {\n    listen 127.0.0.1:" + std::to_string(port_) + ";\n";
        // The server root is bench.root(), so packed release paths are served as they lie on disk.
        conf += "    root " + root.string() + ";\n  }\n}\n";
        WriteAll(prefix / "nginx.conf", conf);
    }
    ~Nginx() {
        // SIGTERM, then waitpid, so no child outlives the test.
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    // Starts nginx and waits until it accepts connections.
    bool Start() {
        // The binary path is fixed, and Start returns false when it is absent.
        const std::string binary = "/usr/sbin/nginx";
        if (!fs::exists(binary))
            return false;
        std::vector<std::string> args = {binary,
                                         "-p",
                                         prefix_.string() + "/",
                                         "-c",
                                         (prefix_ / "nginx.conf").string(),
                                         "-e",
                                         (prefix_ / "logs/error.log").string()};
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, binary.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
            return false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // Polls until a connection is accepted, nginx exits, or 20 seconds pass.
        while (std::chrono::steady_clock::now() < deadline) {
            if (Accepts(port_))
                return true;
            // WNOHANG catches an early exit. pid_ is then cleared so the destructor signals
            // nothing.
            if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
                pid_ = -1;
                return false;
            }
            std::this_thread::yield();
        }
        return false;
    }
    std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }
    std::string ErrorLog() const { return ReadAll(prefix_ / "logs/error.log"); }

private:
    fs::path prefix_;
    int port_ = 0;
    pid_t pid_ = -1;
};

TEST(Peers, NginxAndTheStandInServeTheSameSignedRelease) {
    Bench bench;
    bench.AddFiles({{"Darvell", std::string(70000, 'D')},
                    {"img/call.bmp", std::string(9000, 'c')},
                    {"txt/param.txt", "p"}});
    Nginx nginx(bench.base() / "nginx", bench.root());
    ASSERT_TRUE(nginx.Start()) << nginx.ErrorLog();
    FileServer standin(FileServer::Options{bench.root(), {}, {}});
    ASSERT_TRUE(standin.Start());
    // Both servers are listed in the packed release.
    ASSERT_TRUE(bench.Pack("darvell", 21, {nginx.BaseUrl(), standin.BaseUrl()}));

    // Each server in turn is given to Create, from an empty install folder.
    for (const std::string& url : {nginx.BaseUrl(), standin.BaseUrl()}) {
        fs::remove_all(bench.install());
        fs::create_directories(bench.install());
        RecordingSink sink;
        CPUpdate engine(bench.Settings(&kSeoul));
        engine.SetOutbound(&sink);
        ASSERT_TRUE(engine.Create(url, "", "darvell")) << url;
        ASSERT_TRUE(engine.Update(false));
        ASSERT_TRUE(sink.WaitEnd()) << url << "\n" << bench.Log();
        EXPECT_TRUE(bench.InstallMatchesApp()) << url;
        // Three files are counted for download on each server.
        EXPECT_EQ(sink.start_count, 3) << url;
    }
    // The program archive is served by both peers: once by the Python-free file server and at
    // least once in nginx's access log.
    EXPECT_EQ(standin.CountRequests("/darvell/21/Darvell.zip"), 1);
    EXPECT_NE(ReadAll(bench.base() / "nginx/logs/access.log").find("/darvell/21/Darvell.zip"),
              std::string::npos);
}

// A throwaway CA and a server certificate for 127.0.0.1.
bool MakeCertificates(const fs::path& dir) {
    const std::string d = dir.string();
    WriteAll(dir / "ext.cnf", "subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n");
    const std::string quiet = " >/dev/null 2>&1";
    const std::string commands[] = {
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout " + d +
            "/ca.key -out " + d + "/ca.pem -days 2 -subj /CN=Darvell-Test-CA" +
            " -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign",
        "openssl req -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout " + d +
            "/server.key -out " + d + "/server.csr -subj /CN=127.0.0.1",
        "openssl x509 -req -in " + d + "/server.csr -CA " + d + "/ca.pem -CAkey " + d +
            "/ca.key -CAcreateserial -out " + d + "/server.pem -days 2 -extfile " + d + "/ext.cnf",
    };
    // Output is silenced, and any non-zero exit makes the whole setup fail.
    for (const std::string& c : commands)
        if (std::system((c + quiet).c_str()) != 0)
            return false;
    return true;
}

TEST(Peers, HttpsServersAreCheckedAgainstTheGivenCa) {
    Bench bench;
    bench.AddFiles({{"Darvell", "program"}, {"txt/report.txt", "report"}});
    const fs::path certs = bench.base() / "certs";
    fs::create_directories(certs);
    ASSERT_TRUE(MakeCertificates(certs));
    FileServer server(FileServer::Options{bench.root(), (certs / "server.pem").string(),
                                          (certs / "server.key").string()});
    ASSERT_TRUE(server.Start());
    // Given a certificate and key, the file server serves over https.
    ASSERT_EQ(server.BaseUrl().rfind("https://", 0), 0u);
    ASSERT_TRUE(bench.Pack("darvell", 3, {server.BaseUrl()}));

    // Without the test CA the server is not trusted: no version, nothing written.
    {
        // These settings have no ca_file, so the server is not trusted.
        CPUpdate engine(bench.Settings(&kSeoul));
        EXPECT_FALSE(engine.Create(server.BaseUrl(), "", "darvell"));
        // Create fails without a version and writes no version file.
        EXPECT_EQ(engine.error_code(), kErrNoVersion);
        EXPECT_FALSE(fs::exists(bench.install() / "u_ver.dat"));
    }
    RecordingSink sink;
    UpdateSettings s = bench.Settings(&kSeoul);
    // Naming the test CA lets the same server pass the check.
    s.http.ca_file = (certs / "ca.pem").string();
    CPUpdate engine(s);
    engine.SetOutbound(&sink);
    ASSERT_TRUE(engine.Create(server.BaseUrl(), "", "darvell"));
    ASSERT_TRUE(engine.Update(false));
    ASSERT_TRUE(sink.WaitEnd()) << bench.Log();
    EXPECT_TRUE(bench.InstallMatchesApp());
    // The program archive is fetched once over TLS.
    EXPECT_EQ(server.CountRequests("/darvell/3/Darvell.zip"), 1);
}

} // namespace
} // namespace darvell
