#pragma once
#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>
#include <vector>

struct sqlite3;

namespace darvell::standin {

class DbError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The office database. Every statement takes its values as bound parameters.
class OfficeDb {
public:
    using Value = std::variant<std::nullptr_t, std::int64_t, std::string>;
    // One answer row: column names (as the statement names them) and text values.
    using Row = std::vector<std::pair<std::string, std::string>>;

    // ":memory:" for a database that lives as long as the object.
    explicit OfficeDb(const std::string& path);
    ~OfficeDb();
    OfficeDb(const OfficeDb&) = delete;
    OfficeDb& operator=(const OfficeDb&) = delete;

    void create_schema();
    std::vector<Row> query(const std::string& sql, const std::vector<Value>& args = {});
    // Runs one statement; returns the number of changed rows.
    int execute(const std::string& sql, const std::vector<Value>& args = {});
    std::int64_t last_insert_id() const;
    // Runs several statements without parameters (schema, transactions).
    void script(const std::string& sql);

    // Handlers run on the server's worker threads; one at a time touches the database.
    std::recursive_mutex& mutex() { return mutex_; }

private:
    sqlite3* db_ = nullptr;
    std::recursive_mutex mutex_;
};

} // namespace darvell::standin
