#pragma once
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>

namespace darvell {

// Progress of one transfer of CPHttp.
class IHttpProgress {
public:
    virtual ~IHttpProgress() = default;
    virtual void OnHttpBegin(const std::string& name, std::int64_t size) = 0;
    virtual void OnHttpEnd(const std::string& name, std::int64_t bytes, std::int64_t size) = 0;
    virtual void OnHttpBlock(const std::string& name, int block, std::int64_t bytes,
                             std::int64_t size) = 0;
};

struct HttpSettings {
    // Extra CA bundle (PEM) trusted for https besides the system's; empty = system only.
    std::string ca_file;
    // Limit for sending a request and receiving the answer's header.
    int send_limit_ms = 3000;
};

// One server connection over libcurl, used by one thread at a time; Abort may
// come from another thread. The connection is kept open between downloads.
class CPHttp {
public:
    explicit CPHttp(HttpSettings settings = {});
    ~CPHttp();
    CPHttp(const CPHttp&) = delete;
    CPHttp& operator=(const CPHttp&) = delete;

    // `host` may carry "http://" or "https://" (https = TLS with certificate
    // checks) and a path after the first '/', which becomes the base path.
    // user and password empty = none. port 0 = the scheme's default.
    bool Open(const std::string& host, const std::string& user, const std::string& password,
              int port);
    // Ends with '/' afterwards.
    void SetBasePath(const std::string& path);
    const std::string& BasePath() const { return base_path_; }
    // GET base path + name into `local_file` (empty = the name's last part in
    // the current folder), in blocks of up to 8192 bytes. `size` 0 = take it
    // from Content-Length. Only status 200 to 299 writes the file.
    bool Download(const std::string& name, const std::filesystem::path& local_file,
                  std::int64_t size);
    // Stops the current transfer; callable from any thread.
    void Abort();
    void Close();
    bool IsOpen() const { return open_; }

    void SetProgress(IHttpProgress* progress) { progress_ = progress; }
    void SetSendLimit(int ms) { settings_.send_limit_ms = ms; }
    // Status of the last answer (0 = none).
    long LastStatus() const { return last_status_; }

private:
    struct Transfer;

    HttpSettings settings_;
    void* multi_ = nullptr; // CURLM
    void* easy_ = nullptr;  // CURL
    bool open_ = false;
    bool tls_ = false;
    std::string host_;
    int port_ = 0;
    std::string user_, password_;
    std::string base_path_;
    std::atomic<bool> abort_{false};
    IHttpProgress* progress_ = nullptr;
    long last_status_ = 0;
};

// Parts of a server address "scheme://host[:port][/path]".
struct UrlParts {
    bool tls = false;
    std::string host; // without scheme
    int port = 80;
    std::string path = "/";
};
// Accepts http and https only; an address without scheme is http.
bool SplitUrl(const std::string& url, UrlParts& parts);

// A one-off fetch over a fresh CPHttp. `local_file` empty = the last part of
// the path in the current folder.
bool DownloadUrlToFile(const std::string& url, const std::filesystem::path& local_file,
                       IHttpProgress* progress = nullptr, const HttpSettings& settings = {});

} // namespace darvell
