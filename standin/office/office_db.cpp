/*
 * Wraps one SQLite connection behind a recursive mutex: query, execute and script each lock it,
 * prepare through the Statement helper, bind values by position and step. Values travel as a
 * variant of null, 64-bit integer or text, and every result column comes back as text paired with
 * its column name. The constructor opens or creates the file and turns on write-ahead logging and
 * foreign keys; create_schema then creates the office tables when absent, so it can run on every
 * start.
 */
#include "standin/office/office_db.h"

#include <sqlite3.h>

namespace darvell::standin {
namespace {

// Owns one prepared statement and finalizes it on destruction, so a throw from bind or step does
// not leak it; copying is deleted to keep that single ownership.
class Statement {
public:
    Statement(sqlite3* db, const std::string& sql) : db_(db) {
        // Passing the byte length lets SQLite read exactly the string; only the first statement in
        // the text is compiled, and anything after it is not run.
        if (sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &stmt_, nullptr) !=
            SQLITE_OK)
            throw DbError(std::string("prepare: ") + sqlite3_errmsg(db) + " in " + sql);
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void bind(const std::vector<OfficeDb::Value>& args) {
        // SQLite parameter indexes start at 1, so the n-th element of args binds to the n-th "?".
        int i = 1;
        for (const auto& v : args) {
            int rc = SQLITE_OK;
            if (std::holds_alternative<std::nullptr_t>(v)) {
                rc = sqlite3_bind_null(stmt_, i);
            } else if (const auto* n = std::get_if<std::int64_t>(&v)) {
                rc = sqlite3_bind_int64(stmt_, i, *n);
            } else {
                const auto& s = std::get<std::string>(v);
                // SQLITE_TRANSIENT makes SQLite copy the text at bind time, so the argument vector
                // may go away before the statement steps.
                rc = sqlite3_bind_text(stmt_, i, s.data(), static_cast<int>(s.size()),
                                       SQLITE_TRANSIENT);
            }
            if (rc != SQLITE_OK)
                throw DbError(std::string("bind: ") + sqlite3_errmsg(db_));
            ++i;
        }
    }
    int step() {
        const int rc = sqlite3_step(stmt_);
        // Any result other than a row or completion, such as a constraint violation or a busy
        // database, is thrown as DbError.
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            throw DbError(std::string("step: ") + sqlite3_errmsg(db_));
        return rc;
    }
    sqlite3_stmt* get() { return stmt_; }

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

} // namespace

OfficeDb::OfficeDb(const std::string& path) {
    // FULLMUTEX serializes use of the connection inside SQLite too; the object's own mutex
    // additionally keeps each prepare-bind-step sequence together.
    if (sqlite3_open_v2(path.c_str(), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        // sqlite3_open_v2 can hand back a handle even when opening fails; it carries the message
        // and still has to be closed. A null handle means allocation failed.
        const std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        throw DbError("open " + path + ": " + message);
    }
    // Foreign keys are a per-connection setting that SQLite leaves off by default, and the ON
    // DELETE CASCADE of kakao_entry only takes effect with it on.
    script("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON;");
}

OfficeDb::~OfficeDb() {
    sqlite3_close(db_);
}

std::vector<OfficeDb::Row> OfficeDb::query(const std::string& sql, const std::vector<Value>& args) {
    // The mutex is recursive, so a handler already holding mutex() for a multi-step change can
    // call this without deadlocking.
    std::lock_guard lock(mutex_);
    Statement st(db_, sql);
    st.bind(args);
    std::vector<Row> rows;
    // Read once from the prepared statement; every row gets this many entries.
    const int columns = sqlite3_column_count(st.get());
    while (st.step() == SQLITE_ROW) {
        Row row;
        row.reserve(static_cast<std::size_t>(columns));
        for (int c = 0; c < columns; ++c) {
            // sqlite3_column_text converts numbers to text, and reading the byte count after it
            // gives the length of that text form; a NULL gives a null pointer and so an empty
            // string, making NULL and '' look the same to callers.
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st.get(), c));
            const int size = sqlite3_column_bytes(st.get(), c);
            // Keys are the names the statement gives its columns, so an alias such as "SELECT
            // m_com AS name" sets the key.
            row.emplace_back(sqlite3_column_name(st.get(), c),
                             text ? std::string(text, static_cast<std::size_t>(size))
                                  : std::string());
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

int OfficeDb::execute(const std::string& sql, const std::vector<Value>& args) {
    std::lock_guard lock(mutex_);
    Statement st(db_, sql);
    st.bind(args);
    // Steps once: enough for INSERT, UPDATE or DELETE, while a SELECT passed here would stop at
    // its first row.
    st.step();
    // sqlite3_changes counts rows changed by the latest INSERT, UPDATE or DELETE on the
    // connection; after other statements it still reports that earlier count.
    return sqlite3_changes(db_);
}

std::int64_t OfficeDb::last_insert_id() const {
    // Reports the rowid of the latest successful insert on the connection by any caller; tying it
    // to one execute call needs mutex() held across both calls.
    return sqlite3_last_insert_rowid(db_);
}

void OfficeDb::script(const std::string& sql) {
    std::lock_guard lock(mutex_);
    char* error = nullptr;
    // sqlite3_exec runs the statements one after another and stops at the first failure, so a
    // script may be partly applied when this throws.
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string message = error ? error : "unknown error";
        sqlite3_free(error);
        throw DbError("exec: " + message);
    }
}

void OfficeDb::create_schema() {
    // Every CREATE uses IF NOT EXISTS, so running this on an existing database keeps its tables
    // and data; a table that already exists is not given new columns.
    script(R"SQL(
CREATE TABLE IF NOT EXISTS office (
    off_id TEXT PRIMARY KEY, name TEXT NOT NULL DEFAULT '', board_pwd TEXT NOT NULL DEFAULT '');
CREATE TABLE IF NOT EXISTS account (
    u_id TEXT PRIMARY KEY, off_id TEXT NOT NULL REFERENCES office(off_id),
    pass_sha512 TEXT NOT NULL, carrier_pw_sha512 TEXT NOT NULL DEFAULT '');
CREATE TABLE IF NOT EXISTS staff (
    u_num INTEGER PRIMARY KEY, off_id TEXT NOT NULL REFERENCES office(off_id),
    u_name TEXT NOT NULL, u_position TEXT NOT NULL DEFAULT '', u_tel TEXT NOT NULL DEFAULT '',
    u_hp TEXT NOT NULL DEFAULT '', skb_id TEXT NOT NULL DEFAULT '', skb_pass_sha512 TEXT NOT NULL DEFAULT '');
CREATE INDEX IF NOT EXISTS staff_tel ON staff(off_id, u_tel);
CREATE TABLE IF NOT EXISTS customer (
    m_num INTEGER PRIMARY KEY, off_id TEXT NOT NULL REFERENCES office(off_id),
    m_com TEXT NOT NULL DEFAULT '', m_gubun TEXT NOT NULL DEFAULT '0',
    m_comNum TEXT NOT NULL DEFAULT '', m_corNum TEXT NOT NULL DEFAULT '',
    u_num INTEGER NOT NULL DEFAULT 0, m_tel TEXT NOT NULL DEFAULT '',
    add_tel TEXT NOT NULL DEFAULT '', add_tel_1 TEXT NOT NULL DEFAULT '', add_tel_2 TEXT NOT NULL DEFAULT '',
    m_addrZip TEXT NOT NULL DEFAULT '', m_addr TEXT NOT NULL DEFAULT '',
    m_name TEXT NOT NULL DEFAULT '', m_hp TEXT NOT NULL DEFAULT '',
    m_name_ceo TEXT NOT NULL DEFAULT '', m_hp_ceo TEXT NOT NULL DEFAULT '',
    m_pwd_sha512 TEXT NOT NULL DEFAULT '', m_use TEXT NOT NULL DEFAULT '1', m_memo TEXT NOT NULL DEFAULT '',
    hometax_id TEXT NOT NULL DEFAULT '', hometax_pwd TEXT NOT NULL DEFAULT '',
    add_name TEXT NOT NULL DEFAULT '', add_name_1 TEXT NOT NULL DEFAULT '', add_name_2 TEXT NOT NULL DEFAULT '',
    m_bookmark TEXT NOT NULL DEFAULT '');
CREATE INDEX IF NOT EXISTS customer_office ON customer(off_id, m_com);
CREATE TABLE IF NOT EXISTS grp (
    g_num INTEGER PRIMARY KEY, off_id TEXT NOT NULL, u_num INTEGER NOT NULL,
    g_name TEXT NOT NULL, m_nums TEXT NOT NULL DEFAULT '');
CREATE TABLE IF NOT EXISTS call (
    c_num INTEGER PRIMARY KEY, off_id TEXT NOT NULL, u_num INTEGER NOT NULL,
    m_num INTEGER NOT NULL DEFAULT 0, c_tel TEXT NOT NULL DEFAULT '', c_flag TEXT NOT NULL,
    c_date TEXT NOT NULL, c_content TEXT NOT NULL DEFAULT '', c_name TEXT NOT NULL DEFAULT '');
CREATE INDEX IF NOT EXISTS call_user ON call(off_id, u_num, c_date);
CREATE TABLE IF NOT EXISTS transfer (
    seq INTEGER PRIMARY KEY, off_id TEXT NOT NULL, from_u_num INTEGER NOT NULL, to_u_num INTEGER NOT NULL,
    m_num INTEGER NOT NULL DEFAULT 0, c_tel TEXT NOT NULL DEFAULT '', c_content TEXT NOT NULL DEFAULT '',
    c_date TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS alrim (
    a_num INTEGER PRIMARY KEY, off_id TEXT NOT NULL, u_num INTEGER NOT NULL, kind TEXT NOT NULL,
    a_date TEXT NOT NULL, name TEXT NOT NULL DEFAULT '', seq INTEGER NOT NULL, is_read INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS calendar (
    s_num INTEGER PRIMARY KEY, off_id TEXT NOT NULL, u_num INTEGER NOT NULL, s_date TEXT NOT NULL,
    s_date_t TEXT NOT NULL, alrim TEXT NOT NULL DEFAULT '10', kakao_code TEXT NOT NULL DEFAULT '');
CREATE TABLE IF NOT EXISTS sms (
    sms_num INTEGER PRIMARY KEY, off_id TEXT NOT NULL, u_num INTEGER NOT NULL DEFAULT 0,
    direction TEXT NOT NULL, c_tel TEXT NOT NULL DEFAULT '', c_name TEXT NOT NULL DEFAULT '',
    c_content TEXT NOT NULL DEFAULT '', c_history TEXT NOT NULL DEFAULT '0', c_date TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS kakao_list (
    seq INTEGER PRIMARY KEY, off_id TEXT NOT NULL, user_id TEXT NOT NULL, s_kind TEXT NOT NULL,
    s_type TEXT NOT NULL, s_cnt TEXT NOT NULL DEFAULT '0', s_limit TEXT NOT NULL DEFAULT '',
    sent INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS kakao_entry (
    e_num INTEGER PRIMARY KEY, l_no INTEGER NOT NULL REFERENCES kakao_list(seq) ON DELETE CASCADE,
    m_comNum TEXT NOT NULL DEFAULT '', m_com TEXT NOT NULL DEFAULT '', m_gubun TEXT NOT NULL DEFAULT '0',
    m_hp TEXT NOT NULL DEFAULT '', price TEXT NOT NULL DEFAULT '', bank1 TEXT NOT NULL DEFAULT '',
    bank2 TEXT NOT NULL DEFAULT '', bank3 TEXT NOT NULL DEFAULT '', bank4 TEXT NOT NULL DEFAULT '',
    bank5 TEXT NOT NULL DEFAULT '', up1 TEXT NOT NULL DEFAULT '', up2 TEXT NOT NULL DEFAULT '');
CREATE TABLE IF NOT EXISTS kakao_send (
    k_num INTEGER PRIMARY KEY, off_id TEXT NOT NULL, user_id TEXT NOT NULL, s_kind TEXT NOT NULL,
    s_type TEXT NOT NULL, history TEXT NOT NULL DEFAULT '', template TEXT NOT NULL DEFAULT '',
    u_num TEXT NOT NULL DEFAULT '', u_name TEXT NOT NULL DEFAULT '', mycompany TEXT NOT NULL DEFAULT '',
    period TEXT NOT NULL DEFAULT '', sent_at TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS work_history (
    h_num INTEGER PRIMARY KEY, off_id TEXT NOT NULL, m_num INTEGER NOT NULL, u_num INTEGER NOT NULL,
    c_flag TEXT NOT NULL DEFAULT '9', c_manual TEXT NOT NULL DEFAULT '', c_complete TEXT NOT NULL DEFAULT '',
    c_content_gubun TEXT NOT NULL DEFAULT '', c_content TEXT NOT NULL DEFAULT '', c_name TEXT NOT NULL DEFAULT '',
    c_date TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS recording (
    r_num INTEGER PRIMARY KEY, off_id TEXT NOT NULL, u_num INTEGER NOT NULL, c_flag TEXT NOT NULL,
    c_recordFile TEXT NOT NULL, c_tel TEXT NOT NULL DEFAULT '', u_tel TEXT NOT NULL DEFAULT '',
    m_com TEXT NOT NULL DEFAULT '', c_date TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS exception_report (
    e_num INTEGER PRIMARY KEY, received_at TEXT NOT NULL, off_id TEXT NOT NULL DEFAULT '',
    telno TEXT NOT NULL DEFAULT '', formname TEXT NOT NULL DEFAULT '', state TEXT NOT NULL DEFAULT '',
    param TEXT NOT NULL DEFAULT '', fcname TEXT NOT NULL DEFAULT '', query TEXT NOT NULL DEFAULT '');
)SQL");
}

} // namespace darvell::standin
