#pragma once
#include "standin/office/office_db.h"
#include "standin/office/office_service.h"
#include "standin/office/test_certificates.h"

#include <condition_variable>
#include <map>
#include <optional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class SSLServer;
}

namespace darvell::standin {

struct OfficeServerOptions {
    std::string host = "127.0.0.1";
    int port = 0;            // 0 picks a free port
    std::string cert_folder; // ca.pem is written here when not empty
    std::string database = ":memory:";
    bool demo = true;        // seed the demo office into a fresh database
    int large_customers = 0; // > 0 also generates the large office
    std::string version;     // text of /Darvell/version.txt (default: the build's version)
    OfficeService::Now now;  // the service's clock (default: system time)
    int cercode_tolerance_secs = 300;
    int hold_limit_ms = 60000; // a held answer is let go after this at the latest
};

// The office web service over HTTPS on loopback, with its own test CA.
//   /Darvell/login_ok.php, /Darvell/get_data.php (POST param=JSON)
//   /Darvell/write_exception.php, /Darvell/version.txt, /Darvell/get_sha.php?str=
// and, for tests driving a separate process:
//   GET /standin/exceptions (stored reports as JSON), POST /standin/hold?kind=K,
//   POST /standin/release
class OfficeServer {
public:
    explicit OfficeServer(OfficeServerOptions options = {});
    ~OfficeServer();
    OfficeServer(const OfficeServer&) = delete;
    OfficeServer& operator=(const OfficeServer&) = delete;

    // Binds and serves on a background thread; throws when the port cannot be bound.
    void start();
    void stop();

    int port() const { return port_; }
    std::string base_url() const;
    std::string ca_pem() const { return certificates_.ca_pem(); }
    // Path of the written ca.pem, or empty when no folder was given.
    const std::string& ca_file() const { return ca_file_; }

    OfficeService& service() { return service_; }
    OfficeDb& db() { return db_; }
    std::vector<ExceptionRecord> exception_reports() { return service_.exception_reports(); }

    // Answers to get_data requests of this pKind wait until release_held().
    void hold(const std::string& kind);
    void release_held();
    // Number of requests waiting right now.
    int held_waiting() const;
    // The next get_data request of this pKind gets `body` as it stands (status 200),
    // for answers the service itself never gives (empty, short, malformed...).
    void script_answer(const std::string& kind, std::string body);
    // Text of /Darvell/version.txt from now on (may be empty).
    void set_version(std::string version);

private:
    void install_routes();
    void wait_if_held(const std::string& kind);
    std::optional<std::string> take_scripted(const std::string& kind);

    OfficeServerOptions options_;
    OfficeDb db_;
    OfficeService service_;
    TestCertificates certificates_;
    std::string ca_file_;
    std::unique_ptr<httplib::SSLServer> server_;
    std::thread thread_;
    int port_ = 0;

    mutable std::mutex hold_mutex_;
    std::condition_variable hold_cv_;
    std::set<std::string> held_kinds_;
    unsigned hold_generation_ = 0;
    int waiting_ = 0;
    std::map<std::string, std::vector<std::string>> scripted_;
};

} // namespace darvell::standin
