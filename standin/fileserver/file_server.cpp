/*
 * Serves files below a root folder through cpp-httplib, with the listener on its own thread. Impl
 * holds the server, that thread and the test controls; one mutex guards the stall settings, filter
 * and request log that handler threads and the public setters share. Each GET is logged, offered
 * to the filter, resolved below root and streamed by a content provider that can pause at a byte
 * offset on a condition variable until Release or Stop. Start binds before starting the thread and
 * waits for the accept loop; Stop wakes paused transfers before stopping and joining.
 */
#include "standin/fileserver/file_server.h"

#include <atomic>
#include <fstream>
#include <httplib.h>

namespace darvell {

namespace fs = std::filesystem;

struct FileServer::Impl {
    Options options;
    std::unique_ptr<httplib::Server> server;
    std::thread thread;

    mutable std::mutex mutex;
    std::condition_variable cv;
    std::int64_t stall_after = -1;
    std::string stall_suffix;
    bool released = false;
    bool stopping = false;
    int stalled = 0;
    std::function<int(const std::string&)> filter;
    std::vector<std::string> requests;

    // The file below root that a request path names; empty when it leaves root.
    fs::path Resolve(const std::string& path) const {
        // Rebuilds the path from its parts, dropping the root, empty and "." parts, so
        // "/a/./b.bin" gives root/a/b.bin; any ".." gives empty, as does "/" alone, and Handle
        // answers 404.
        fs::path relative;
        for (const auto& part : fs::path(path)) {
            const std::string p = part.string();
            if (p == "/" || p.empty() || p == ".")
                continue;
            if (p == "..")
                return {};
            relative /= part;
        }
        if (relative.empty())
            return {};
        return options.root / relative;
    }

    // Waits at the stall point; false when the server stops.
    bool WaitAtStall() {
        std::unique_lock lock(mutex);
        // stalled counts the transfers inside this wait for Stalled(); setting released or
        // stopping ends every wait at once.
        ++stalled;
        cv.notify_all();
        cv.wait(lock, [&] { return released || stopping; });
        --stalled;
        return !stopping;
    }

    void Handle(const httplib::Request& req, httplib::Response& res) {
        // The filter is copied under the lock and called after the lock is released.
        std::function<int(const std::string&)> f;
        {
            std::lock_guard lock(mutex);
            requests.push_back(req.path);
            f = filter;
        }
        if (f) {
            if (int status = f(req.path)) {
                res.status = status;
                return;
            }
        }
        const fs::path file = Resolve(req.path);
        std::error_code ec;
        if (file.empty() || !fs::is_regular_file(file, ec)) {
            res.status = 404;
            return;
        }
        const auto size = fs::file_size(file, ec);
        if (ec) {
            res.status = 500;
            return;
        }
        // An empty file gets an empty body directly, with no provider and so no stall.
        if (size == 0) {
            res.set_content(std::string(), "application/octet-stream");
            return;
        }
        auto in = std::make_shared<std::ifstream>(file, std::ios::binary);
        const bool stalls = Stalls(req.path);
        auto provide = [this, in, stalls](size_t offset, size_t length, httplib::DataSink& sink) {
            std::int64_t limit = -1;
            if (stalls) {
                std::lock_guard lock(mutex);
                // Read on each call, so StallAfter or Release during a transfer takes effect at
                // the next chunk; once released there is no limit.
                limit = released ? -1 : stall_after;
            }
            size_t chunk = std::min<size_t>(length, 64 * 1024);
            // Chunks stop exactly at the limit: with stall_after 100000 and offset 65536 the chunk
            // is 34464 bytes, and the call at offset 100000 waits.
            if (limit >= 0) {
                if (static_cast<std::int64_t>(offset) >= limit) {
                    if (!WaitAtStall())
                        return false;
                } else {
                    chunk = std::min<size_t>(chunk, static_cast<size_t>(limit) - offset);
                }
            }
            std::string buffer(chunk, '\0');
            in->seekg(static_cast<std::streamoff>(offset));
            in->read(buffer.data(), static_cast<std::streamsize>(chunk));
            // A short read, such as from a file that shrank after its size was taken, ends the
            // transfer.
            if (in->gcount() != static_cast<std::streamsize>(chunk))
                return false;
            return sink.write(buffer.data(), buffer.size());
        };
        res.set_content_provider(static_cast<size_t>(size), "application/octet-stream", provide);
    }

    bool Stalls(const std::string& path) const {
        std::lock_guard lock(mutex);
        // An empty suffix matches every path.
        return stall_after >= 0 && path.size() >= stall_suffix.size() &&
               path.compare(path.size() - stall_suffix.size(), stall_suffix.size(), stall_suffix) ==
                   0;
    }
};

FileServer::FileServer(Options options) : impl_(std::make_unique<Impl>()) {
    impl_->options = std::move(options);
}

FileServer::~FileServer() {
    Stop();
}

bool FileServer::Start(const std::string& host, int port) {
    // Stops any earlier run first, so Start can be called again on the same object.
    Stop();
    {
        std::lock_guard lock(impl_->mutex);
        impl_->stopping = false;
    }
    // A non-empty cert_file selects TLS; is_valid is false when the server could not be set up.
    tls_ = !impl_->options.cert_file.empty();
    if (tls_)
        impl_->server = std::make_unique<httplib::SSLServer>(impl_->options.cert_file.c_str(),
                                                             impl_->options.key_file.c_str());
    else
        impl_->server = std::make_unique<httplib::Server>();
    if (!impl_->server->is_valid())
        return false;
    impl_->server->Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
        impl_->Handle(req, res);
    });
    if (port == 0) {
        // Port 0 binds any free port, and port_ keeps the one chosen.
        port_ = impl_->server->bind_to_any_port(host);
        if (port_ <= 0)
            return false;
    } else {
        if (!impl_->server->bind_to_port(host, port))
            return false;
        port_ = port;
    }
    // done is shared with the thread, so the wait below also ends when listening fails at once.
    auto done = std::make_shared<std::atomic<bool>>(false);
    impl_->thread = std::thread([this, done] {
        impl_->server->listen_after_bind();
        done->store(true);
    });
    // stop() only reaches a server that runs: wait until the accept loop is up.
    while (!impl_->server->is_running() && !done->load())
        std::this_thread::yield();
    // True only while the listen thread is still running.
    return !done->load();
}

void FileServer::Stop() {
    {
        std::lock_guard lock(impl_->mutex);
        // Set under the lock before the notify, so paused providers see it and return false.
        impl_->stopping = true;
    }
    impl_->cv.notify_all();
    if (impl_->server)
        impl_->server->stop();
    if (impl_->thread.joinable())
        impl_->thread.join();
    impl_->server.reset();
}

std::string FileServer::BaseUrl() const {
    return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_);
}

void FileServer::StallAfter(std::int64_t bytes, const std::string& path_suffix) {
    std::lock_guard lock(impl_->mutex);
    impl_->stall_after = bytes;
    impl_->stall_suffix = path_suffix;
    // A new stall setting holds again even after an earlier Release.
    impl_->released = false;
}

void FileServer::Release() {
    {
        std::lock_guard lock(impl_->mutex);
        impl_->released = true;
    }
    impl_->cv.notify_all();
}

int FileServer::Stalled() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->stalled;
}

void FileServer::SetFilter(std::function<int(const std::string&)> filter) {
    std::lock_guard lock(impl_->mutex);
    impl_->filter = std::move(filter);
}

std::vector<std::string> FileServer::Requests() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->requests;
}

int FileServer::CountRequests(const std::string& suffix) const {
    std::lock_guard lock(impl_->mutex);
    int n = 0;
    for (const auto& r : impl_->requests)
        if (r.size() >= suffix.size() &&
            r.compare(r.size() - suffix.size(), suffix.size(), suffix) == 0)
            ++n;
    return n;
}

} // namespace darvell
