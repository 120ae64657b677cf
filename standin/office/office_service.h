#pragma once
#include "standin/office/office_codec.h"
#include "standin/office/office_db.h"

#include <QDateTime>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace darvell::standin {

struct HttpAnswer {
    HttpAnswer() = default;
    HttpAnswer(int status_code, std::string text,
               std::string type = "application/json; charset=utf-8")
        : status(status_code), body(std::move(text)), content_type(std::move(type)) {}

    int status = 200;
    std::string body;
    std::string content_type = "application/json; charset=utf-8";
    std::string set_cookie; // full Set-Cookie value, or empty
};

struct ExceptionRecord {
    std::string received_at, off_id, telno, formname, state, param, fcname, query;
};

// The office web service without its transport: login and sessions, the request code
// check, every operation of get_data.php, exception reports, the carrier digest.
class OfficeService {
public:
    static constexpr const char* kSessionCookie = "DVSESSION";
    using Now = std::function<QDateTime()>;

    explicit OfficeService(OfficeDb& db, Now now = {}, int cercode_tolerance_secs = 300);

    // /Darvell/login_ok.php: a session cookie on success.
    HttpAnswer login(const std::string& body);
    // /Darvell/get_data.php: `session` is the value of the session cookie (or empty).
    HttpAnswer get_data(const std::string& body, const std::string& session);
    // /Darvell/write_exception.php: fields as raw bytes of the query (code page 949).
    HttpAnswer write_exception(const std::map<std::string, std::string>& fields,
                               const std::string& query);
    // /Darvell/get_sha.php?str=: SHA-512 hex of the unscrambled password.
    std::string get_sha(const std::string& scrambled) const;

    std::vector<ExceptionRecord> exception_reports();
    // pKind of a request body, or empty (used to hold chosen answers back in tests).
    static std::string kind_of(const std::string& body);

    // The answer text of one operation for an office, as get_data would give it after
    // the session and request-code checks.
    std::string answer(const std::string& off_id, const Params& params);

private:
    struct Session {
        std::string off_id, u_id, tel;
    };
    QDateTime now() const { return now_ ? now_() : QDateTime::currentDateTime(); }

    OfficeDb& db_;
    Now now_;
    int tolerance_secs_;
    std::mutex sessions_mutex_;
    std::map<std::string, Session> sessions_;
};

// {"return":[{...},...]} with every value encoded; no rows gives one row whose
// `null_column` reads "null".
std::string answer_json(const std::vector<OfficeDb::Row>& rows,
                        const std::string& null_column = "result");

} // namespace darvell::standin
