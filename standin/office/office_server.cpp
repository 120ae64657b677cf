/*
 * Serves the office endpoints over HTTPS with cpp-httplib, passing login and data requests to
 * OfficeService and adding test controls under /standin. The constructor opens the database,
 * creates the schema, seeds the demo or large office and can write the CA certificate; start()
 * binds and runs the listener on its own thread, and stop() releases held requests before stopping
 * and joining it. Tests can hold requests of a kind, which then wait until release_held() or the
 * hold limit, and can queue scripted bodies that replace the service's answer for that kind.
 * hold_mutex_ guards the held kinds, generation counter, waiting count, scripted answers and
 * version text.
 */
#include "standin/office/office_server.h"

#include "build_settings.h"
#include "standin/office/demo_office.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

namespace darvell::standin {
namespace {

// Walks the "name=value; name=value" pairs, skipping blanks and semicolons, and returns the text
// between the matching key's '=' and the next ';' or the header's end; no match gives an empty
// string.
std::string session_cookie(const httplib::Request& req) {
    const std::string header = req.get_header_value("Cookie");
    const std::string key = std::string(OfficeService::kSessionCookie) + "=";
    std::size_t pos = 0;
    while (pos < header.size()) {
        while (pos < header.size() && (header[pos] == ' ' || header[pos] == ';'))
            ++pos;
        const std::size_t end = std::min(header.find(';', pos), header.size());
        if (header.compare(pos, key.size(), key) == 0)
            return header.substr(pos + key.size(), end - pos - key.size());
        pos = end;
    }
    return {};
}

// "%XX" decoding only; "+" stays (the reports encode a blank as %20).
bool percent_decode(const std::string& in, std::string& out) {
    auto hex = [](char c) {
        return c >= '0' && c <= '9'   ? c - '0'
               : c >= 'a' && c <= 'f' ? c - 'a' + 10
               : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                      : -1;
    };
    out.clear();
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (in[i] != '%') {
            out += in[i];
            continue;
        }
        // A '%' must be followed by two hex digits, otherwise the whole value is rejected.
        if (i + 2 >= in.size() || hex(in[i + 1]) < 0 || hex(in[i + 2]) < 0)
            return false;
        out += static_cast<char>(hex(in[i + 1]) * 16 + hex(in[i + 2]));
        i += 2;
    }
    return true;
}

void send(httplib::Response& res, const HttpAnswer& answer) {
    res.status = answer.status;
    if (!answer.set_cookie.empty())
        res.set_header("Set-Cookie", answer.set_cookie);
    res.set_header("Cache-Control", "no-store");
    // The status, cookie and content type all come from the service's answer; scripted answers
    // skip this function and so get no Cache-Control or cookie header.
    res.set_content(answer.body, answer.content_type.c_str());
}

} // namespace

OfficeServer::OfficeServer(OfficeServerOptions options)
    : options_(std::move(options)), db_(options_.database),
      service_(db_, options_.now, options_.cercode_tolerance_secs),
      certificates_(TestCertificates::generate()) {
    // An empty version falls back to the build's program version, which /Darvell/version.txt then
    // serves.
    if (options_.version.empty())
        options_.version = build::kProgramVersion;
    db_.create_schema();
    // Checked before seeding, so demo data only goes into a database with no offices and a reused
    // database file keeps its contents.
    const bool fresh = db_.query("SELECT 1 FROM office LIMIT 1").empty();
    // options_.now, when set, supplies the clock, so the demo's dates follow an injected time.
    const QDateTime now = options_.now ? options_.now() : QDateTime::currentDateTime();
    if (fresh && options_.demo)
        seed_demo_office(db_, now);
    // Added only when off_id 'large' is missing, so restarting on the same database does not add
    // it twice.
    if (options_.large_customers > 0 &&
        db_.query("SELECT 1 FROM office WHERE off_id = 'large'").empty())
        generate_large_office(db_, options_.large_customers);
    if (!options_.cert_folder.empty())
        ca_file_ = certificates_.write_ca(options_.cert_folder);
}

OfficeServer::~OfficeServer() {
    stop();
}

std::string OfficeServer::base_url() const {
    return "https://" + options_.host + ":" + std::to_string(port_);
}

void OfficeServer::start() {
    server_ = std::make_unique<httplib::SSLServer>(certificates_.server.get(),
                                                   certificates_.server_key.get());
    if (!server_->is_valid())
        throw std::runtime_error("stand-in office: TLS setup failed");
    install_routes();
    // Port 0 lets the system choose; on failure either branch yields a non-positive port, which
    // the check below turns into an exception.
    port_ = options_.port == 0
                ? server_->bind_to_any_port(options_.host)
                : (server_->bind_to_port(options_.host, options_.port) ? options_.port : -1);
    if (port_ <= 0)
        throw std::runtime_error("stand-in office: cannot bind " + options_.host + ":" +
                                 std::to_string(options_.port));
    // The socket is already bound at this point, so connections made before the thread begins
    // listening wait in the queue.
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // listen_after_bind() sets the running flag first thing; connections queue meanwhile.
    for (int i = 0; i < 5000 && !server_->is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void OfficeServer::stop() {
    // Released first so handlers waiting in wait_if_held finish promptly instead of sleeping out
    // hold_limit_ms during shutdown.
    release_held();
    if (server_)
        server_->stop();
    // The joinable check makes a second stop(), as from the destructor after an explicit stop,
    // harmless here.
    if (thread_.joinable())
        thread_.join();
    server_.reset();
}

void OfficeServer::hold(const std::string& kind) {
    std::lock_guard lock(hold_mutex_);
    held_kinds_.insert(kind);
}

void OfficeServer::release_held() {
    {
        std::lock_guard lock(hold_mutex_);
        held_kinds_.clear();
        // Waiters compare against the generation they saw on entry, so bumping it wakes every one
        // of them even if a kind is held again right away.
        ++hold_generation_;
    }
    hold_cv_.notify_all();
}

std::optional<std::string> OfficeServer::take_scripted(const std::string& kind) {
    std::lock_guard lock(hold_mutex_);
    auto it = scripted_.find(kind);
    if (it == scripted_.end() || it->second.empty())
        return std::nullopt;
    // Answers for a kind come out in the order script_answer queued them, each used once.
    std::string body = std::move(it->second.front());
    it->second.erase(it->second.begin());
    return body;
}

void OfficeServer::set_version(std::string version) {
    std::lock_guard lock(hold_mutex_);
    options_.version = std::move(version);
}

void OfficeServer::script_answer(const std::string& kind, std::string body) {
    std::lock_guard lock(hold_mutex_);
    scripted_[kind].push_back(std::move(body));
}

int OfficeServer::held_waiting() const {
    std::lock_guard lock(hold_mutex_);
    return waiting_;
}

void OfficeServer::wait_if_held(const std::string& kind) {
    std::unique_lock lock(hold_mutex_);
    // Requests of a kind that is not held go on at once.
    if (!held_kinds_.count(kind))
        return;
    const unsigned generation = hold_generation_;
    ++waiting_;
    // Waits until release_held changes the generation or hold_limit_ms passes, whichever comes
    // first; the request then proceeds as usual.
    hold_cv_.wait_for(lock, std::chrono::milliseconds(options_.hold_limit_ms),
                      [&] { return hold_generation_ != generation; });
    --waiting_;
}

void OfficeServer::install_routes() {
    auto& s = *server_;
    s.Post("/Darvell/login_ok.php", [this](const httplib::Request& req, httplib::Response& res) {
        const std::string kind = OfficeService::kind_of(req.body);
        wait_if_held(kind);
        // A scripted body is sent verbatim in place of the service's answer, after any hold has
        // ended.
        if (auto body = take_scripted(kind)) {
            res.set_content(*body, "application/json; charset=utf-8");
            return;
        }
        send(res, service_.login(req.body));
    });
    s.Post("/Darvell/get_data.php", [this](const httplib::Request& req, httplib::Response& res) {
        const std::string kind = OfficeService::kind_of(req.body);
        wait_if_held(kind);
        if (auto body = take_scripted(kind)) {
            res.set_content(*body, "application/json; charset=utf-8");
            return;
        }
        send(res, service_.get_data(req.body, session_cookie(req)));
    });
    s.Get("/Darvell/write_exception.php", [this](const httplib::Request& req,
                                                 httplib::Response& res) {
        // The report's values keep "&" "=" "?" ":" "/" unencoded, so the query is split
        // here by hand: fields at "&", each name up to its first "=".
        const auto q = req.target.find('?');
        const std::string query = q == std::string::npos ? std::string() : req.target.substr(q + 1);
        std::map<std::string, std::string> fields;
        std::size_t pos = 0;
        // "<=" lets the last field, which has no '&' after it, be read; an empty query yields one
        // empty item, dropped for having no '='.
        while (pos <= query.size()) {
            const std::size_t end = std::min(query.find('&', pos), query.size());
            const std::string item = query.substr(pos, end - pos);
            const auto eq = item.find('=');
            std::string value;
            // Items without '=' or with a broken escape are skipped; for a repeated name emplace
            // keeps the first value. The raw query goes to the service as well.
            if (eq != std::string::npos && percent_decode(item.substr(eq + 1), value))
                fields.emplace(item.substr(0, eq), value);
            pos = end + 1;
        }
        send(res, service_.write_exception(fields, query));
    });
    s.Get("/Darvell/version.txt", [this](const httplib::Request&, httplib::Response& res) {
        // Locked so set_version cannot change the string while it is being copied.
        std::lock_guard lock(hold_mutex_);
        res.set_content(options_.version, "text/plain");
    });
    s.Get("/Darvell/get_sha.php", [this](const httplib::Request& req, httplib::Response& res) {
        res.set_content(service_.get_sha(req.get_param_value("str")), "text/plain");
    });
    s.Get("/standin/exceptions", [this](const httplib::Request&, httplib::Response& res) {
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (const auto& r : service_.exception_reports())
            list.push_back({{"received_at", r.received_at},
                            {"off_id", r.off_id},
                            {"telno", r.telno},
                            {"formname", r.formname},
                            {"state", r.state},
                            {"param", r.param},
                            {"fcname", r.fcname},
                            {"query", r.query}});
        res.set_content(list.dump(), "application/json; charset=utf-8");
    });
    s.Post("/standin/hold", [this](const httplib::Request& req, httplib::Response& res) {
        // The kind comes from the "kind" parameter and is stored as given, even when empty.
        hold(req.get_param_value("kind"));
        res.set_content("held", "text/plain");
    });
    s.Post("/standin/release", [this](const httplib::Request&, httplib::Response& res) {
        release_held();
        res.set_content("released", "text/plain");
    });
}

} // namespace darvell::standin
