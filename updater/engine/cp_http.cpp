/*
 * Downloads files over HTTP or HTTPS with libcurl, driving one easy handle through a multi handle
 * so the loop can enforce a header deadline and react to Abort from another thread. Open parses
 * the host, keeps both handles and sets the options shared by every request. Download builds the
 * request path from the base path and the percent-encoded name, then runs the transfer. A Transfer
 * creates the local file on the first body bytes of a 2xx answer, writes through a 256 KiB buffer
 * and reports begin, block and end to IHttpProgress. SplitUrl and DownloadUrlToFile cover a
 * one-off fetch of a whole address.
 */
#include "updater/engine/cp_http.h"

#include <chrono>
#include <cstring>
#include <curl/curl.h>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <strings.h>
#include <thread>
#include <unistd.h>

namespace darvell {

namespace {

CURLM* Multi(void* p) {
    return static_cast<CURLM*>(p);
}
CURL* Easy(void* p) {
    return static_cast<CURL*>(p);
}

// curl_global_init must run once before any handle is made; call_once lets the first constructor
// do it while concurrent ones wait.
void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// '/' counts as unreserved so path separators stay separators in the request.
bool IsUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~' || c == '/';
}

// Relative names from the data file may hold '\' and any bytes; the request
// path carries them percent-encoded.
std::string EncodePath(const std::string& name) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (char ch : name) {
        // A backslash becomes '/' before the test, so a\b is sent as a/b; every other byte outside
        // the set becomes %XX, e.g. a space gives %20.
        unsigned char c = static_cast<unsigned char>(ch == '\\' ? '/' : ch);
        if (IsUnreserved(c)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

bool StartsWithNoCase(const std::string& s, const char* prefix) {
    size_t n = std::char_traits<char>::length(prefix);
    return s.size() >= n && strncasecmp(s.c_str(), prefix, n) == 0;
}

} // namespace

// State of one Download call; it lives on Download's stack, and the libcurl callbacks reach it
// through their user pointer.
struct CPHttp::Transfer {
    CPHttp* self = nullptr;
    std::string name;
    std::filesystem::path file;
    std::int64_t size = 0;
    std::int64_t bytes = 0;
    int fd = -1;
    // headers_done ends the header deadline in Download once the blank line closing the header, or
    // any body byte, has arrived.
    bool headers_done = false;
    // began is set once Begin has created the local file; it decides whether a failed download
    // removes the file and whether OnHttpEnd is sent.
    bool began = false;
    bool io_error = false;
    // Blocks arrive 8192 bytes at a time; the file is written in larger runs
    // so that a download does not cost one system call per block.
    static constexpr size_t kWriteRun = 1u << 18;
    std::unique_ptr<char[]> pending;
    size_t pending_size = 0;

    // Loops because write may accept fewer bytes than asked; an error or a zero-byte write sets
    // io_error.
    bool WriteThrough(const char* p, size_t left) {
        while (left > 0) {
            const ssize_t w = ::write(fd, p, left);
            if (w <= 0) {
                io_error = true;
                return false;
            }
            p += w;
            left -= static_cast<size_t>(w);
        }
        return true;
    }
    // pending_size is reset before writing, so a failed flush is not retried with the same bytes.
    bool Flush() {
        const size_t n = pending_size;
        pending_size = 0;
        return WriteThrough(pending.get(), n);
    }
    // Buffers blocks until the next one would overflow kWriteRun (262144 bytes): with 260000
    // pending, an 8192-byte block first flushes those 260000 and then starts a new run. A block
    // larger than the whole buffer is written directly after the flush.
    bool Write(const char* data, size_t n) {
        if (!pending)
            pending.reset(new char[kWriteRun]);
        if (pending_size + n > kWriteRun && !Flush())
            return false;
        if (n > kWriteRun)
            return WriteThrough(data, n);
        std::memcpy(pending.get() + pending_size, data, n);
        pending_size += n;
        return true;
    }

    // Creates the local file anew once the answer is known to be good.
    bool Begin() {
        CURL* easy = Easy(self->easy_);
        long status = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        self->last_status_ = status;
        // A non-2xx answer refuses the body before the old local file is touched, so that file
        // stays as it was.
        if (status < 200 || status > 299)
            return false;
        // A size from the caller wins; Content-Length fills it only when the caller passed 0, and
        // an unknown length leaves 0.
        if (size == 0) {
            curl_off_t length = -1;
            curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
            if (length > 0)
                size = static_cast<std::int64_t>(length);
        }
        std::error_code ec;
        if (file.has_parent_path())
            std::filesystem::create_directories(file.parent_path(), ec);
        // Removing first means the new file is created with mode 0644, since O_CREAT applies the
        // mode only to a new file.
        std::filesystem::remove(file, ec);
        fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) {
            io_error = true;
            return false;
        }
        began = true;
        if (self->progress_)
            self->progress_->OnHttpBegin(name, size);
        return true;
    }

    static size_t OnHeader(char* data, size_t size, size_t count, void* user) {
        auto* t = static_cast<Transfer*>(user);
        size_t n = size * count;
        // A header line of at most two bytes that is empty or starts with CR or LF is the blank
        // line ending the header.
        if (n <= 2 && (n == 0 || data[0] == '\r' || data[0] == '\n'))
            t->headers_done = true;
        return n;
    }

    static size_t OnWrite(char* data, size_t size, size_t count, void* user) {
        auto* t = static_cast<Transfer*>(user);
        size_t n = size * count;
        // Returning a count other than n makes libcurl stop the transfer with a write error;
        // abort, a bad status and a disk error all end the transfer this way.
        if (t->self->abort_.load())
            return 0;
        t->headers_done = true;
        if (!t->began && !t->Begin())
            return 0;
        if (!t->Write(data, n))
            return 0;
        t->bytes += static_cast<std::int64_t>(n);
        // n is bounded by the 8192-byte buffer set in Open, so the int block size passed on cannot
        // overflow.
        if (t->self->progress_)
            t->self->progress_->OnHttpBlock(t->name, static_cast<int>(n), t->bytes, t->size);
        return n;
    }
};

CPHttp::CPHttp(HttpSettings settings) : settings_(std::move(settings)) {
    GlobalInit();
}

CPHttp::~CPHttp() {
    Close();
}

bool CPHttp::Open(const std::string& host_in, const std::string& user, const std::string& password,
                  int port) {
    // Close drops any earlier handles and clears the base path, so it must run before a path is
    // taken from host below.
    Close();
    std::string host = host_in;
    tls_ = false;
    if (StartsWithNoCase(host, "https://")) {
        tls_ = true;
        host = host.substr(8);
    } else if (StartsWithNoCase(host, "http://")) {
        host = host.substr(7);
    }
    size_t slash = host.find('/');
    if (slash != std::string::npos) {
        SetBasePath(host.substr(slash + 1));
        host = host.substr(0, slash);
    }
    if (host.empty())
        return false;
    host_ = host;
    // Port 0 picks 443 for TLS and 80 otherwise.
    port_ = port > 0 ? port : (tls_ ? 443 : 80);
    user_ = user;
    password_ = password;
    multi_ = curl_multi_init();
    easy_ = curl_easy_init();
    if (!multi_ || !easy_) {
        Close();
        return false;
    }
    CURL* easy = Easy(easy_);
    curl_easy_setopt(easy, CURLOPT_USERAGENT, "fetchor");
    // NOSIGNAL stops libcurl from using signals for its timeouts; transfers here run on worker
    // threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // The 8192-byte buffer bounds each OnWrite block, which matches the block size the header
    // promises.
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, 8192L);
    // The send limit also serves as the connect timeout; Download applies it again to the wait for
    // the answer's header.
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(settings_.send_limit_ms));
    curl_easy_setopt(easy, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    if (!settings_.ca_file.empty())
        curl_easy_setopt(easy, CURLOPT_CAINFO, settings_.ca_file.c_str());
    if (!user_.empty()) {
        curl_easy_setopt(easy, CURLOPT_USERNAME, user_.c_str());
        curl_easy_setopt(easy, CURLOPT_PASSWORD, password_.c_str());
    }
    open_ = true;
    return true;
}

void CPHttp::SetBasePath(const std::string& path) {
    base_path_ = path;
    if (base_path_.empty() || base_path_.back() != '/')
        base_path_ += '/';
}

bool CPHttp::Download(const std::string& name, const std::filesystem::path& local_file,
                      std::int64_t size) {
    if (!open_ || name.empty())
        return false;
    // Resetting abort_ here drops an Abort issued before the call; only an Abort during the
    // transfer stops it.
    abort_.store(false);
    last_status_ = 0;
    Transfer t;
    t.self = this;
    t.name = name;
    t.size = size;
    t.file = local_file;
    // The default local name is the part after the last '\' or '/', e.g. dir\sub\a.txt gives a.txt
    // in the current folder.
    if (t.file.empty()) {
        std::string n = name;
        for (char& c : n)
            if (c == '\\')
                c = '/';
        t.file = n.substr(n.rfind('/') == std::string::npos ? 0 : n.rfind('/') + 1);
    }
    // With base path app/7/ and name bin\x y, the path becomes /app/7/bin/x%20y once the leading
    // '/' is added.
    std::string path = base_path_ + EncodePath(name);
    if (path.empty() || path[0] != '/')
        path = "/" + path;
    // Names starting with '/' on a base path ending with '/' give "//": keep one.
    while (path.size() > 1 && path[0] == '/' && path[1] == '/')
        path.erase(0, 1);
    const std::string url =
        std::string(tls_ ? "https://" : "http://") + host_ + ":" + std::to_string(port_) + path;

    CURL* easy = Easy(easy_);
    curl_slist* headers =
        curl_slist_append(nullptr, "Content-Type: application/x-www-form-urlencoded");
    headers = curl_slist_append(headers, "Cache-Control: no-cache"); // reload from the server
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Transfer::OnHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::OnWrite);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &t);

    CURLM* multi = Multi(multi_);
    // The easy handle joins the multi handle for this transfer only and leaves it afterwards, so
    // the same handle and its connection serve the next Download.
    curl_multi_add_handle(multi, easy);
    const auto start = std::chrono::steady_clock::now();
    bool timed_out = false;
    for (;;) {
        int running = 0;
        if (curl_multi_perform(multi, &running) != CURLM_OK)
            break;
        if (running == 0 || abort_.load())
            break;
        // The deadline covers only the time until the header ends or the first body byte arrives;
        // a slow body after that is not cut off.
        if (!t.headers_done && std::chrono::steady_clock::now() - start >
                                   std::chrono::milliseconds(settings_.send_limit_ms)) {
            timed_out = true;
            break;
        }
        // Waits at most 100 ms for socket activity or a curl_multi_wakeup from Abort, so the abort
        // flag and the deadline are checked at least that often.
        curl_multi_poll(multi, nullptr, 0, 100, nullptr);
    }
    // Without a done message, as after a timeout, an abort or a multi error, the result stays a
    // failure code.
    CURLcode result = CURLE_ABORTED_BY_CALLBACK;
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi, &left))
        if (msg->msg == CURLMSG_DONE && msg->easy_handle == easy)
            result = msg->data.result;
    curl_multi_remove_handle(multi, easy);
    // The header list is detached from the handle before it is freed, so the handle holds no
    // pointer to freed memory for the next request.
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, nullptr);
    curl_slist_free_all(headers);

    const bool aborted = abort_.load();
    bool ok = !timed_out && !aborted && result == CURLE_OK && !t.io_error;
    if (ok && !t.began)
        ok = t.Begin(); // an empty body still creates the file; a bad status fails here
    // Buffered bytes are written out only on success; a failed download is removed below anyway.
    if (t.fd >= 0 && ok && !t.Flush())
        ok = false;
    if (t.fd >= 0 && ::close(t.fd) != 0)
        ok = false;
    // OnHttpEnd fires only when OnHttpBegin did, so listeners see the two in pairs.
    if (t.began && progress_)
        progress_->OnHttpEnd(name, t.bytes, t.size);
    if (timed_out) {
        // The server did not answer within the send limit.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // A partial file is removed, but a file that was never begun, e.g. after a non-2xx answer, is
    // left as it was.
    if (!ok && t.began) {
        std::error_code ec;
        std::filesystem::remove(t.file, ec);
    }
    return ok;
}

// Only sets the flag and wakes the poll; the download loop and OnWrite notice it on their next
// check.
void CPHttp::Abort() {
    abort_.store(true);
    if (multi_)
        curl_multi_wakeup(Multi(multi_));
}

// Can be called repeatedly: handles are freed only when present, and the pointers are reset.
void CPHttp::Close() {
    Abort();
    if (easy_)
        curl_easy_cleanup(Easy(easy_));
    if (multi_)
        curl_multi_cleanup(Multi(multi_));
    easy_ = nullptr;
    multi_ = nullptr;
    open_ = false;
    base_path_.clear();
}

bool SplitUrl(const std::string& url_in, UrlParts& parts) {
    std::string url = url_in;
    parts = UrlParts{};
    size_t scheme_end = url.find("://");
    if (scheme_end != std::string::npos) {
        std::string scheme = url.substr(0, scheme_end);
        if (strcasecmp(scheme.c_str(), "https") == 0)
            parts.tls = true;
        else if (strcasecmp(scheme.c_str(), "http") != 0)
            return false;
        url = url.substr(scheme_end + 3);
    }
    parts.port = parts.tls ? 443 : 80;
    size_t slash = url.find('/');
    std::string authority = url.substr(0, slash);
    parts.path = slash == std::string::npos ? "/" : url.substr(slash);
    size_t colon = authority.rfind(':');
    if (colon != std::string::npos) {
        const std::string digits = authority.substr(colon + 1);
        if (digits.empty() || digits.size() > 5 ||
            digits.find_first_not_of("0123456789") != std::string::npos)
            return false;
        parts.port = std::stoi(digits);
        authority = authority.substr(0, colon);
    }
    parts.host = authority;
    return !parts.host.empty() && parts.port > 0 && parts.port < 65536;
}

bool DownloadUrlToFile(const std::string& url_in, const std::filesystem::path& local_file,
                       IHttpProgress* progress, const HttpSettings& settings) {
    std::string url = url_in;
    if (!StartsWithNoCase(url, "http"))
        url = "http://" + url;
    UrlParts parts;
    if (!SplitUrl(url, parts))
        return false;
    CPHttp http(settings);
    http.SetProgress(progress);
    // Only scheme and host go to Open, with the port apart, so the base path stays empty and
    // parts.path goes to Download whole.
    if (!http.Open((parts.tls ? "https://" : "http://") + parts.host, {}, {}, parts.port))
        return false;
    // Size 0 lets Content-Length supply the expected size.
    bool ok = http.Download(parts.path, local_file, 0);
    http.Close();
    return ok;
}

} // namespace darvell
