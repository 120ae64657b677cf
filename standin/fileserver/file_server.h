#pragma once
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace darvell {

// A plain file server for update releases: GET of any file below the root
// folder, on loopback by default, with TLS when a certificate is given.
// Tests use its controls to stall transfers and to fail chosen requests.
class FileServer {
public:
    struct Options {
        std::filesystem::path root;
        std::string cert_file; // PEM; with key_file = https
        std::string key_file;
    };

    explicit FileServer(Options options);
    ~FileServer();
    FileServer(const FileServer&) = delete;
    FileServer& operator=(const FileServer&) = delete;

    // port 0 = any free port. False when the port cannot be bound.
    bool Start(const std::string& host = "127.0.0.1", int port = 0);
    // Ends every transfer (stalled ones too) and the listener.
    void Stop();
    int port() const { return port_; }
    // "http://127.0.0.1:PORT" (https when TLS).
    std::string BaseUrl() const;

    // Every answer body whose path ends with `path_suffix` pauses after
    // `bytes` bytes until Release() or Stop(); -1 = never.
    void StallAfter(std::int64_t bytes, const std::string& path_suffix = {});
    void Release();
    // Number of transfers waiting at the stall point.
    int Stalled() const;
    // A filter on request paths: a status other than 0 is answered instead of the file.
    void SetFilter(std::function<int(const std::string& path)> filter);

    // Paths requested so far, in order of arrival.
    std::vector<std::string> Requests() const;
    int CountRequests(const std::string& path_suffix) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    int port_ = 0;
    bool tls_ = false;
};

} // namespace darvell
