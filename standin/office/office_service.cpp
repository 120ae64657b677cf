/*
 * Answers the office web service's login, data, exception-report and digest requests from the
 * office database reached through OfficeDb. login checks the cercode and the account's password
 * digest, then stores a random token in sessions_ mapped to the office, user and phone, and
 * returns it as a cookie. get_data resolves that token to an office and insists the body names the
 * same office. answer() then finds the handler for pKind in a static table and runs it under the
 * database mutex with an Op carrying the office, the parameters and one clock reading. Every
 * handler scopes its SQL to that office and replies through answer_json or word_json.
 */
#include "standin/office/office_service.h"

#include "platform/cp949.h"

#include <openssl/rand.h>
#include <set>
#include <sstream>

namespace darvell::standin {
namespace {

using Row = OfficeDb::Row;
using Rows = std::vector<Row>;
using Value = OfficeDb::Value;

// Builds a one-row answer whose result and rvalue columns both carry the word, so clients reading
// either column see the same status such as "complete" or "notexist".
std::string word_json(const std::string& word) {
    return answer_json({Row{{"result", word}, {"rvalue", word}}});
}

// Wraps the text in % for a substring match and puts a backslash before %, _ and backslash so they
// match literally; callers pair it with ESCAPE '\\'. Example: "5%_a" becomes "%5\%\_a%".
std::string like_pattern(const std::string& text) {
    std::string out = "%";
    for (char c : text) {
        if (c == '%' || c == '_' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "%";
}

// getline drops an empty last field, so a trailing separator adds one back and n separators always
// give n+1 items for non-empty text: "a|b|" gives {"a","b",""}, "|" gives {"",""}, and "" gives no
// items.
std::vector<std::string> split(const std::string& text, char sep) {
    std::vector<std::string> out;
    std::string item;
    std::istringstream in(text);
    while (std::getline(in, item, sep))
        out.push_back(item);
    if (!text.empty() && text.back() == sep)
        out.emplace_back();
    return out;
}

// stoll reads a leading number and ignores the rest, so "12abc" gives 12; empty, non-numeric and
// out-of-range text give 0, which save_customer and insert_kakao treat as "no existing row".
std::int64_t to_int(const std::string& text) {
    try {
        return std::stoll(text);
    } catch (...) {
        return 0;
    }
}

// Removes dashes and spaces so typed phone numbers compare equal to stored ones: "010-1234 5678"
// becomes "01012345678". Other characters, including dots, are kept.
std::string strip_dash(std::string text) {
    std::string out;
    for (char c : text)
        if (c != '-' && c != ' ')
            out += c;
    return out;
}

// Fixed-width text; the queries split it with substr(c_date, 1, 10) for the date and
// substr(c_date, 12, 8) for the time, and the date bounds in select_record_file compare it as
// text, which orders correctly only because the widths never vary.
std::string stamp(const QDateTime& t) {
    return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
}

// 24 random bytes become 48 lowercase hex characters, high nibble first, so byte 0xA3 gives "a3".
std::string random_token() {
    unsigned char bytes[24];
    RAND_bytes(bytes, sizeof bytes);
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (unsigned char b : bytes) {
        out += hex[b >> 4];
        out += hex[b & 0xF];
    }
    return out;
}

// The LEFT JOIN keeps customers without a matching staff member, with u_name as an empty string.
// The text ends in "off_id = ?", so the first argument is always the office and callers append
// further AND clauses.
const char* const kCustomerListColumns =
    "SELECT c.m_num, c.m_com, c.m_tel, c.m_name_ceo, c.m_hp_ceo, c.m_name, c.m_hp, c.add_name, "
    "c.add_tel, c.add_name_1, c.add_tel_1, c.add_name_2, c.add_tel_2, COALESCE(s.u_name, '') AS "
    "u_name, "
    "c.m_bookmark, c.u_num, c.m_gubun "
    "FROM customer c LEFT JOIN staff s ON s.u_num = c.u_num AND s.off_id = c.off_id WHERE c.off_id "
    "= ?";

// One operation: the office of the session, the decoded parameters, the time.
struct Op {
    OfficeDb& db;
    // Op holds references to the caller's office and parameters, so it must not outlive the
    // answer() call that builds it.
    const std::string& off;
    const Params& p;
    QDateTime now;
    // Handlers test the result with empty() to treat a parameter as absent.
    std::string operator[](const char* name) const { return param(p, name); }
};

std::string customer(Op& op) {
    std::string sql = kCustomerListColumns;
    std::vector<Value> args{op.off};
    // With total_mod "total" both the search word and the paging are ignored, so the whole
    // filtered list comes back at once.
    const bool whole = op["total_mod"] == "total";
    const std::string u_num = op["u_num"];
    if (!u_num.empty()) {
        sql += " AND c.u_num = ?";
        args.emplace_back(to_int(u_num));
    }
    const std::string word = op["searchWord"];
    // The phone column is matched against the word with dashes and spaces removed, while company
    // and staff name use it as typed.
    if (!whole && !word.empty()) {
        sql += " AND (c.m_com LIKE ? ESCAPE '\\' OR s.u_name LIKE ? ESCAPE '\\' OR c.m_tel LIKE ? "
               "ESCAPE '\\')";
        args.emplace_back(like_pattern(word));
        args.emplace_back(like_pattern(word));
        args.emplace_back(like_pattern(strip_dash(word)));
    }
    const std::string bookmark = op["m_bookmark"];
    if (!bookmark.empty()) {
        // m_bookmark holds comma-wrapped staff numbers (see update_bookmark), so the client is
        // expected to send the number with its commas for instr to match whole entries.
        sql += " AND instr(c.m_bookmark, ?) > 0";
        args.emplace_back(bookmark);
    }
    if (op["group"] == "group") {
        // Both the list and the number are wrapped in commas so "12" matches in "3,12" but not in
        // "112"; m_nums is the group's comma list.
        sql += " AND instr(',' || ? || ',', ',' || c.m_num || ',') > 0";
        args.emplace_back(op["m_nums"]);
    }
    sql += " ORDER BY c.m_com, c.m_num";
    // Pages are 100 rows, offSet counting rows; the ORDER BY with m_num as tie-breaker keeps pages
    // stable between calls.
    const bool paged = !whole && !param(op.p, "offSet").empty();
    if (paged) {
        sql += " LIMIT 100 OFFSET ?";
        args.emplace_back(to_int(op["offSet"]));
    }
    return answer_json(op.db.query(sql, args));
}

std::string myname(Op& op) {
    // Finds the caller's staff row by office and phone, adding counts of the office's customers,
    // of those assigned to this staff member, and of those whose m_bookmark contains ",u_num,". No
    // match yields the null answer of answer_json.
    const Rows staff = op.db.query(
        "SELECT s.u_name, s.u_position, s.u_num, "
        "(SELECT COUNT(*) FROM customer WHERE off_id = s.off_id) AS total, "
        "(SELECT COUNT(*) FROM customer WHERE off_id = s.off_id AND u_num = s.u_num) AS mine, "
        "(SELECT COUNT(*) FROM customer WHERE off_id = s.off_id "
        "   AND instr(m_bookmark, ',' || s.u_num || ',') > 0) AS bookmarks, "
        "o.name AS mycompany "
        "FROM staff s JOIN office o ON o.off_id = s.off_id WHERE s.off_id = ? AND s.u_tel = ? "
        "LIMIT 1",
        {op.off, strip_dash(op["telNo"])});
    return answer_json(staff);
}

std::string select_customer(Op& op) {
    // Scoped to the office, so an m_num from another office gives the null answer instead of that
    // customer.
    return answer_json(op.db.query(
        "SELECT m_num, m_com, m_gubun, m_comNum, m_corNum, u_num, m_tel, add_tel, add_tel_1, "
        "add_tel_2, "
        "m_addrZip, m_addr, m_name, m_hp, m_name_ceo, m_hp_ceo, m_use, m_memo, hometax_id, "
        "hometax_pwd, "
        "add_name, add_name_1, add_name_2, m_bookmark FROM customer WHERE off_id = ? AND m_num = ?",
        {op.off, to_int(op["m_num"])}));
}

// One array drives both the column list and the argument order of the UPDATE and the INSERT in
// save_customer, so a field added here lands in both statements in the same position.
const char* const kCustomerFields[] = {
    "m_com",       "m_gubun",    "m_comNum",   "m_corNum",  "u_num",  "m_tel",
    "add_tel",     "add_tel_1",  "add_tel_2",  "m_addrZip", "m_addr", "m_name",
    "m_hp",        "m_name_ceo", "m_hp_ceo",   "m_use",     "m_memo", "hometax_id",
    "hometax_pwd", "add_name",   "add_name_1", "add_name_2"};

std::string save_customer(Op& op, bool update) {
    // On insert m_num is 0, so the duplicate check below compares the business number with every
    // customer of the office; on update it skips the customer being saved.
    const std::int64_t m_num = update ? to_int(op["m_num"]) : 0;
    const std::string com_num = op["m_comNum"];
    // A non-empty m_comNum already used by another customer of the office answers result "dup",
    // rvalue "comNum" and writes nothing.
    if (!com_num.empty() &&
        !op.db
             .query("SELECT 1 FROM customer WHERE off_id = ? AND m_comNum = ? AND m_num <> ?",
                    {op.off, com_num, m_num})
             .empty())
        return answer_json({Row{{"result", "dup"}, {"rvalue", "comNum"}}});
    std::vector<Value> args;
    for (const char* f : kCustomerFields)
        args.emplace_back(op[f]);
    // The board password is kept only as a digest.
    const std::string pwd = op["m_pwd"];
    // An empty password is stored as an empty string, not as the digest of an empty string.
    args.emplace_back(pwd.empty() ? std::string() : sha512_hex(pwd));
    if (update) {
        std::string sql = "UPDATE customer SET ";
        for (const char* f : kCustomerFields)
            sql += std::string(f) + " = ?, ";
        // Arguments are the 22 fields, the digest, then off_id and m_num, matching the
        // placeholders in this order.
        sql += "m_pwd_sha512 = ? WHERE off_id = ? AND m_num = ?";
        args.emplace_back(op.off);
        args.emplace_back(m_num);
        // Zero changed rows means no customer with that m_num in this office.
        if (op.db.execute(sql, args) == 0)
            return word_json("fail_update");
    } else {
        std::string sql = "INSERT INTO customer (";
        for (const char* f : kCustomerFields)
            sql += std::string(f) + ", ";
        sql += "m_pwd_sha512, off_id) VALUES (";
        // Writes 23 "?, " and then a final "?", 24 placeholders for the 22 fields, the digest and
        // off_id.
        for (std::size_t i = 0; i < std::size(kCustomerFields) + 1; ++i)
            sql += "?, ";
        sql += "?)";
        args.emplace_back(op.off);
        op.db.execute(sql, args);
    }
    return word_json("complete");
}

std::string callhistory_total(Op& op, bool unconnected) {
    // The unconnected count excludes c_flag '0' and '1', so the '2' and '10' rows written by
    // record_call count as unconnected.
    std::string sql = "SELECT COUNT(*) AS total FROM call WHERE off_id = ? AND u_num = ?";
    if (unconnected)
        sql += " AND c_flag NOT IN ('0', '1')";
    return answer_json(op.db.query(sql, {op.off, to_int(op["u_num"])}));
}

std::string callhistory(Op& op, bool unconnected) {
    std::string sql =
        "SELECT k.c_num, k.c_flag, substr(k.c_date, 1, 10) AS c_date_y, COALESCE(c.m_com, '') AS "
        "c_com, "
        "k.c_tel, k.c_content, substr(k.c_date, 12, 8) AS c_date_m, k.m_num "
        "FROM call k LEFT JOIN customer c ON c.m_num = k.m_num AND c.off_id = k.off_id "
        "WHERE k.off_id = ? AND k.u_num = ?";
    if (unconnected)
        sql += " AND k.c_flag NOT IN ('0', '1')";
    // Pages of 20, newest first; c_num breaks ties between calls stamped in the same second.
    sql += " ORDER BY k.c_date DESC, k.c_num DESC LIMIT 20 OFFSET ?";
    return answer_json(op.db.query(sql, {op.off, to_int(op["u_num"]), to_int(op["offSet"])}));
}

std::string alrim(Op& op, bool unread_only) {
    // unread_only gives the unread list (is_read = 0); the full list includes read ones.
    std::string sql = "SELECT kind, a_date, name, seq FROM alrim WHERE off_id = ? AND u_num = ?";
    if (unread_only)
        sql += " AND is_read = 0";
    sql += " ORDER BY a_date DESC, a_num DESC";
    // The null column differs between the two forms: an empty unread answer is
    // {"return":[{"result":"null"}]}, an empty full list uses rvalue.
    return answer_json(op.db.query(sql, {op.off, to_int(op["u_num"])}),
                       unread_only ? "result" : "rvalue");
}

std::string update_alrim(Op& op) {
    // Kinds and numbers pair by position, and items past the shorter list are ignored.
    const auto kinds = split(op["aKindList"], '|');
    const auto numbers = split(op["noList"], '|');
    for (std::size_t i = 0; i < kinds.size() && i < numbers.size(); ++i)
        op.db.execute("UPDATE alrim SET is_read = 1 WHERE off_id = ? AND kind = ? AND seq = ?",
                      {op.off, kinds[i], to_int(numbers[i])});
    return word_json("complete");
}

std::string call_data(Op& op, bool without_customer) {
    // This form joins the customer, so a transfer with no matching customer in the office returns
    // the null answer; the other form omits the customer and names the position column u_positon.
    if (!without_customer)
        return answer_json(op.db.query(
            "SELECT s.u_name AS c_name, s.u_position, c.m_com, t.c_tel, substr(t.c_date, 1, 10) AS "
            "c_date_y, "
            "substr(t.c_date, 12, 8) AS c_date_m, t.c_content, c.m_hp "
            "FROM transfer t JOIN customer c ON c.m_num = t.m_num AND c.off_id = t.off_id "
            "JOIN staff s ON s.u_num = t.from_u_num WHERE t.off_id = ? AND t.seq = ?",
            {op.off, to_int(op["seq"])}));
    return answer_json(op.db.query(
        "SELECT s.u_name, s.u_position AS u_positon, t.c_tel, substr(t.c_date, 1, 10) AS c_date_y, "
        "substr(t.c_date, 12, 8) AS c_date_m, t.c_content "
        "FROM transfer t JOIN staff s ON s.u_num = t.from_u_num WHERE t.off_id = ? AND t.seq = ?",
        {op.off, to_int(op["seq"])}));
}

std::string get_calendar(Op& op) {
    return answer_json(
        op.db.query("SELECT s_date_t, alrim, kakao_code FROM calendar WHERE off_id = ? AND u_num = "
                    "? AND s_date = ? "
                    "ORDER BY s_date_t",
                    {op.off, to_int(op["u_num"]),
                     op.now.date().toString(QStringLiteral("yyyy-MM-dd")).toStdString()}));
}

std::int64_t customer_by_tel(Op& op, const std::string& tel) {
    // ?1 and ?2 let one bound number be compared with all six phone columns; "?2 <> ''" stops an
    // empty number from matching customers with blank phone fields. The lowest matching m_num
    // wins, and no match gives 0.
    const Rows rows = op.db.query(
        "SELECT m_num FROM customer WHERE off_id = ?1 AND ?2 <> '' AND (m_tel = ?2 OR m_hp = ?2 OR "
        "m_hp_ceo = ?2 OR add_tel = ?2 OR add_tel_1 = ?2 OR add_tel_2 = ?2) ORDER BY m_num LIMIT 1",
        {op.off, strip_dash(tel)});
    return rows.empty() ? 0 : to_int(rows[0][0].second);
}

std::string record_call(Op& op, const char* flag) {
    const std::string tel = op["c_tel"];
    // The flag comes from the handler table ("2" for busyCall, "10" for failSend); the customer is
    // found by phone, with 0 when none matches.
    op.db.execute("INSERT INTO call (off_id, u_num, m_num, c_tel, c_flag, c_date, c_name) VALUES "
                  "(?, ?, ?, ?, ?, ?, ?)",
                  {op.off, to_int(op["u_num"]), customer_by_tel(op, tel), strip_dash(tel),
                   std::string(flag), stamp(op.now), op["c_name"]});
    return word_json("complete");
}

std::string received_sms(Op& op) {
    // Incoming messages are stored with direction 'in' and no staff number; insert_sms writes the
    // 'out' rows.
    op.db.execute(
        "INSERT INTO sms (off_id, direction, c_tel, c_content, c_date) VALUES (?, 'in', ?, ?, ?)",
        {op.off, strip_dash(op["c_tel"]), op["smsmsg"], stamp(op.now)});
    return word_json("complete");
}

std::string customer_tel(Op& op) {
    const std::string tel = strip_dash(op["tel"]);
    // Same phone match as customer_by_tel but returns the details, with the literal text 'null'
    // when no staff member is assigned or no call with content exists; content is the newest
    // non-empty call note of that customer.
    return answer_json(op.db.query(
        "SELECT c.m_num, c.m_com, c.m_gubun, c.m_tel, c.m_hp, c.m_name, c.m_hp_ceo, c.m_name_ceo, "
        "c.add_tel, c.add_name, c.add_tel_1, c.add_name_1, c.add_tel_2, c.add_name_2, "
        "COALESCE(s.u_name, 'null') AS u_name, "
        "COALESCE((SELECT k.c_content FROM call k WHERE k.off_id = c.off_id AND k.m_num = c.m_num "
        "  AND k.c_content <> '' ORDER BY k.c_date DESC LIMIT 1), 'null') AS content "
        "FROM customer c LEFT JOIN staff s ON s.u_num = c.u_num AND s.off_id = c.off_id "
        "WHERE c.off_id = ?1 AND ?2 <> '' AND (c.m_tel = ?2 OR c.m_hp = ?2 OR c.m_hp_ceo = ?2 OR "
        "c.add_tel = ?2 OR c.add_tel_1 = ?2 OR c.add_tel_2 = ?2) ORDER BY c.m_num LIMIT 1",
        {op.off, tel}));
}

std::string update_record_file(Op& op) {
    const std::string file = op["c_recordFile"];
    // SK Broadband names: E-other_yyyymmddhhmmss.wav; LG U+ names carry the number too.
    std::string tel;
    // The number is the text between the first '-' and the next '_', or to the end when no '_'
    // follows: "E-021234_x.wav" gives "021234". A name without '-' leaves it empty, so no customer
    // matches.
    if (const auto dash = file.find('-'); dash != std::string::npos) {
        const auto end = file.find('_', dash);
        tel = file.substr(dash + 1, end == std::string::npos ? std::string::npos : end - dash - 1);
    }
    // The staff phone and the company name are copied into the recording row at insert time, so
    // later edits to staff or customer do not change stored recordings.
    const Rows staff = op.db.query("SELECT u_tel FROM staff WHERE off_id = ? AND u_num = ?",
                                   {op.off, to_int(op["u_num"])});
    const Rows company =
        op.db.query("SELECT m_com FROM customer WHERE m_num = ?", {customer_by_tel(op, tel)});
    op.db.execute(
        "INSERT INTO recording (off_id, u_num, c_flag, c_recordFile, c_tel, u_tel, m_com, c_date) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
        {op.off, to_int(op["u_num"]), op["c_flag"], file, tel,
         staff.empty() ? std::string() : staff[0][0].second,
         company.empty() ? std::string() : company[0][0].second, stamp(op.now)});
    return word_json("complete");
}

std::string select_record_file(Op& op) {
    std::string sql =
        "SELECT c_recordFile, u_tel, m_com, c_tel, c_flag, substr(c_date, 1, 10) AS c_date_y, "
        "substr(c_date, 12, 8) AS c_date_m FROM recording WHERE off_id = ? AND u_num = ?";
    std::vector<Value> args{op.off, to_int(op["u_num"])};
    const std::string word = op["searchWord"];
    if (!word.empty()) {
        sql += " AND (m_com LIKE ? ESCAPE '\\' OR c_tel LIKE ? ESCAPE '\\')";
        args.emplace_back(like_pattern(word));
        args.emplace_back(like_pattern(strip_dash(word)));
    }
    const std::string flag = op["c_flag"];
    // Filter value "1" selects c_flag '1' and "2" selects c_flag '0'; any other value, including
    // empty, applies no flag filter.
    if (flag == "1" || flag == "2") {
        sql += " AND c_flag = ?";
        args.emplace_back(std::string(flag == "1" ? "1" : "0"));
    }
    if (!op["sdate"].empty()) {
        // sdate and edate are compared as yyyy-MM-dd text against the date part of c_date and both
        // bounds are inclusive.
        sql += " AND substr(c_date, 1, 10) >= ?";
        args.emplace_back(op["sdate"]);
    }
    if (!op["edate"].empty()) {
        sql += " AND substr(c_date, 1, 10) <= ?";
        args.emplace_back(op["edate"]);
    }
    sql += " ORDER BY c_date DESC LIMIT 100";
    return answer_json(op.db.query(sql, args));
}

std::string insert_sms(Op& op, const std::string& numbers) {
    // One outgoing row per non-empty number in a '|' list; empty items from trailing separators
    // are skipped, and insert_sms1 sends a single c_tel through the same path.
    for (const std::string& n : split(numbers, '|')) {
        if (n.empty())
            continue;
        op.db.execute("INSERT INTO sms (off_id, u_num, direction, c_tel, c_name, c_content, "
                      "c_history, c_date) "
                      "VALUES (?, ?, 'out', ?, ?, ?, ?, ?)",
                      {op.off, to_int(op["u_num"]), strip_dash(n), op["c_name"], op["c_content"],
                       op["c_history"], stamp(op.now)});
    }
    return word_json("complete");
}

bool own_kakao_list(Op& op, std::int64_t seq) {
    // insert_kakao calls this before changing a list by seq alone, so another office's list
    // answers "notexist" instead of being overwritten.
    return !op.db.query("SELECT 1 FROM kakao_list WHERE off_id = ? AND seq = ?", {op.off, seq})
                .empty();
}

std::string select_kakao_list(Op& op) {
    return answer_json(op.db.query("SELECT l.s_limit, l.s_kind, l.s_type, e.m_com, e.m_gubun, "
                                   "e.m_hp, e.price, e.bank1, e.bank2, e.bank3, "
                                   "e.bank4, e.bank5, e.m_comNum, e.up1, e.up2 FROM kakao_entry e "
                                   "JOIN kakao_list l ON l.seq = e.l_no "
                                   "WHERE l.off_id = ? AND l.seq = ? ORDER BY e.e_num",
                                   {op.off, to_int(op["l_no"])}));
}

std::string select_tel(Op& op) {
    // The business number is matched after strip_dash; several customers sharing it give the one
    // with the lowest m_num.
    return answer_json(
        op.db.query("SELECT m_hp, m_hp_ceo, m_tel, add_tel, add_tel_1, add_tel_2 FROM customer "
                    "WHERE off_id = ? AND m_comNum = ? ORDER BY m_num LIMIT 1",
                    {op.off, strip_dash(op["comNum"])}));
}

std::string update_tel(Op& op) {
    // Updates every customer of the office with that business number; the phone values are stored
    // as sent, without strip_dash.
    const int changed =
        op.db.execute("UPDATE customer SET m_hp = ?, m_hp_ceo = ?, m_tel = ?, add_tel = ?, "
                      "add_tel_1 = ?, add_tel_2 = ? "
                      "WHERE off_id = ? AND m_comNum = ?",
                      {op["m_hp"], op["m_hp_ceo"], op["m_tel"], op["add_tel"], op["add_tel_1"],
                       op["add_tel_2"], op.off, strip_dash(op["m_comNum"])});
    return word_json(changed > 0 ? "complete" : "notexist");
}

std::string insert_kakao(Op& op) {
    std::int64_t l_no = to_int(op["l_no"]);
    // The list update, the entry delete and the entry inserts run in one transaction, so a failure
    // midway leaves the old entries in place.
    op.db.script("BEGIN");
    try {
        if (l_no != 0) {
            if (!own_kakao_list(op, l_no)) {
                // The early return happens without an exception, so the transaction has to be
                // rolled back here explicitly.
                op.db.script("ROLLBACK");
                return word_json("notexist");
            }
            op.db.execute("UPDATE kakao_list SET s_cnt = ?, s_limit = ? WHERE seq = ?",
                          {op["s_cnt"], op["s_limit"], l_no});
            op.db.execute("DELETE FROM kakao_entry WHERE l_no = ?", {l_no});
        } else {
            op.db.execute(
                "INSERT INTO kakao_list (off_id, user_id, s_kind, s_type, s_cnt, s_limit) "
                "VALUES (?, ?, ?, ?, ?, ?)",
                {op.off, op["user_id"], op["s_kind"], op["s_type"], op["s_cnt"], op["s_limit"]});
            // A new list's entries are keyed by the id just inserted; this stays within the
            // transaction on the same connection.
            l_no = op.db.last_insert_id();
        }
        static const char* const lists[] = {"m_comNum", "m_com", "m_gubun", "m_hp",
                                            "price",    "bank1", "bank2",   "bank3",
                                            "bank4",    "bank5", "up1",     "up2"};
        std::vector<std::vector<std::string>> columns;
        for (const char* name : lists) {
            auto items = split(op[name], '|');
            // Each parameter ends in "|", so split leaves one empty last item that is dropped:
            // "1|2|" gives {"1","2"}.
            if (!items.empty() && items.back().empty())
                items.pop_back(); // every item is followed by "|"
            columns.push_back(std::move(items));
        }
        // The number of entries follows the m_comNum column; a shorter column is padded with empty
        // strings, so m_comNum "1|2|" and price "100|" give two rows, the second with an empty
        // price.
        for (std::size_t r = 0; r < columns[0].size(); ++r) {
            std::vector<Value> args{l_no};
            for (const auto& column : columns)
                args.emplace_back(r < column.size() ? column[r] : std::string());
            op.db.execute(
                "INSERT INTO kakao_entry (l_no, m_comNum, m_com, m_gubun, m_hp, price, bank1, "
                "bank2, "
                "bank3, bank4, bank5, up1, up2) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                args);
        }
        op.db.script("COMMIT");
    } catch (...) {
        op.db.script("ROLLBACK");
        throw;
    }
    return word_json("complete");
}

std::string kakao_lists_of(Op& op) {
    // Lists of one user, kind and type in creation order, returning each list's count and seq.
    return answer_json(op.db.query("SELECT s_cnt, seq FROM kakao_list WHERE off_id = ? AND user_id "
                                   "= ? AND s_kind = ? AND s_type = ? "
                                   "ORDER BY seq",
                                   {op.off, op["user_id"], op["s_kind"], op["s_type"]}));
}

std::string delete_kakao(Op& op) {
    // Zero deleted rows means no list with that seq in the office.
    const int changed = op.db.execute("DELETE FROM kakao_list WHERE off_id = ? AND seq = ?",
                                      {op.off, to_int(op["l_no"])});
    return word_json(changed > 0 ? "complete" : "notexist");
}

std::string kakao_preview(Op& op) {
    // The first entry of one list, as a preview of what will be sent.
    return answer_json(op.db.query(
        "SELECT e.m_com, e.price, e.bank1, e.bank2, e.bank3, e.bank4, e.bank5 FROM kakao_entry e "
        "JOIN kakao_list l ON l.seq = e.l_no WHERE l.off_id = ? AND l.seq = ? ORDER BY e.e_num "
        "LIMIT 1",
        {op.off, to_int(op["seq"])}));
}

// Shared FROM and WHERE for the per-period entry queries; the four arguments bind office, user_id,
// s_kind and s_type in that order.
const char* const kPeriodEntries =
    "FROM kakao_entry e JOIN kakao_list l ON l.seq = e.l_no "
    "WHERE l.off_id = ? AND l.user_id = ? AND l.s_kind = ? AND l.s_type = ?";

std::string check_kakao_list(Op& op) {
    // An entry missing both phone and price is reported once as no_hp; with no problems the answer
    // is "complete".
    const Rows problems = op.db.query(
        std::string(
            "SELECT e.m_com, CASE WHEN e.m_hp = '' THEN 'no_hp' ELSE 'no_price' END AS kind ") +
            kPeriodEntries + " AND (e.m_hp = '' OR e.price = '') ORDER BY e.e_num",
        {op.off, op["user_id"], op["s_kind"], op["s_type"]});
    return problems.empty() ? word_json("complete") : answer_json(problems);
}

std::string dup_kakao_list(Op& op) {
    // m_hp may hold several numbers separated by '/'. Numbers are compared after strip_dash but
    // reported as written: "010-1" and then "0101" reports "0101". The set sorts and collapses
    // repeated reports.
    const Rows entries = op.db.query(std::string("SELECT e.m_hp ") + kPeriodEntries,
                                     {op.off, op["user_id"], op["s_kind"], op["s_type"]});
    std::set<std::string> seen, dups;
    for (const Row& r : entries)
        for (const std::string& n : split(r[0].second, '/'))
            if (!n.empty() && !seen.insert(strip_dash(n)).second)
                dups.insert(n);
    if (dups.empty())
        return word_json("complete");
    Rows rows;
    for (const std::string& n : dups)
        rows.push_back(Row{{"m_hp", n}});
    return answer_json(rows);
}

std::string kakao_send_list(Op& op) {
    // Logs the send, then marks all lists of that user, kind and type as sent, not only one.
    op.db.execute("INSERT INTO kakao_send (off_id, user_id, s_kind, s_type, history, template, "
                  "u_num, u_name, "
                  "mycompany, period, sent_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                  {op.off, op["user_id"], op["s_kind"], op["s_type"], op["history"], op["template"],
                   op["u_num"], op["u_name"], op["mycompany"], op["period"], stamp(op.now)});
    op.db.execute("UPDATE kakao_list SET sent = 1 WHERE off_id = ? AND user_id = ? AND s_kind = ? "
                  "AND s_type = ?",
                  {op.off, op["user_id"], op["s_kind"], op["s_type"]});
    return word_json("complete");
}

std::string update_bookmark(Op& op) {
    const Rows rows = op.db.query("SELECT m_bookmark FROM customer WHERE off_id = ? AND m_num = ?",
                                  {op.off, to_int(op["m_num"])});
    if (rows.empty())
        return word_json("fail_update");
    // m_bookmark is a comma-wrapped list such as ",3,7,"; an empty value or "0" counts as no
    // bookmarks.
    std::string marks = rows[0][0].second;
    const std::string me = "," + op["u_num"] + ",";
    if (op["m_reg"] == "reg") {
        if (marks.find(me) != std::string::npos)
            return word_json("exist");
        // Registering 5 on ",3," gives ",3,5,", and on an empty list gives ",5,"; a value already
        // present answers "exist" without writing.
        marks = (marks.empty() || marks == "0") ? me : marks + op["u_num"] + ",";
    } else {
        // Replacing ",5," with "," turns ",3,5,7," into ",3,7,"; the loop removes every
        // occurrence, and a lone "," left over becomes empty.
        for (auto pos = marks.find(me); pos != std::string::npos; pos = marks.find(me))
            marks.replace(pos, me.size(), ",");
        if (marks == ",")
            marks.clear();
    }
    op.db.execute("UPDATE customer SET m_bookmark = ? WHERE off_id = ? AND m_num = ?",
                  {marks, op.off, to_int(op["m_num"])});
    return word_json("complete");
}

std::string insert_group(Op& op) {
    // The group must belong to this office and staff number and the customer must exist in the
    // office; otherwise the answer is "incorrect".
    const Rows rows =
        op.db.query("SELECT m_nums FROM grp WHERE off_id = ? AND g_num = ? AND u_num = ?",
                    {op.off, to_int(op["g_num"]), to_int(op["u_num"])});
    if (rows.empty() || op.db
                            .query("SELECT 1 FROM customer WHERE off_id = ? AND m_num = ?",
                                   {op.off, to_int(op["m_num"])})
                            .empty())
        return word_json("incorrect");
    // m_nums is a plain comma list such as "3,12"; adding 5 gives "3,12,5", and members are
    // compared as text.
    auto members = split(rows[0][0].second, ',');
    for (const auto& m : members)
        if (m == op["m_num"])
            return word_json("exist");
    std::string joined = rows[0][0].second;
    joined += (joined.empty() ? "" : ",") + op["m_num"];
    op.db.execute("UPDATE grp SET m_nums = ? WHERE off_id = ? AND g_num = ?",
                  {joined, op.off, to_int(op["g_num"])});
    return word_json("complete");
}

std::string delete_group(Op& op) {
    // Scoped to the owning staff number as well, so another staff member's group answers
    // "notexist".
    const int changed =
        op.db.execute("DELETE FROM grp WHERE off_id = ? AND u_num = ? AND g_num = ?",
                      {op.off, to_int(op["u_num"]), to_int(op["g_num"])});
    return word_json(changed > 0 ? "complete" : "notexist");
}

std::string insert_history(Op& op) {
    // The time is the service clock, not a value sent by the client.
    op.db.execute("INSERT INTO work_history (off_id, m_num, u_num, c_flag, c_manual, c_complete, "
                  "c_content_gubun, "
                  "c_content, c_name, c_date) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                  {op.off, to_int(op["m_num"]), to_int(op["u_num"]), op["c_flag"], op["c_manual"],
                   op["c_complete"], op["c_content_gubun"], op["c_content"], op["c_name"],
                   stamp(op.now)});
    return word_json("complete");
}

std::string upluspw(Op& op) {
    // The password arrives scrambled; it is unscrambled and only its SHA-512 digest is stored, the
    // same value get_sha returns for that input.
    const int changed =
        op.db.execute("UPDATE account SET carrier_pw_sha512 = ? WHERE off_id = ? AND u_id = ?",
                      {sha512_hex(unscramble_fixed(op["pw"])), op.off, op["u_id"]});
    return word_json(changed > 0 ? "complete" : "notexist");
}

std::string update_skb_id(Op& op) {
    // The staff row is found by the phone after strip_dash, and the password is kept only as a
    // digest.
    const int changed = op.db.execute(
        "UPDATE staff SET skb_id = ?, skb_pass_sha512 = ? WHERE off_id = ? AND u_tel = ?",
        {op["skb_id"], sha512_hex(op["skb_pass"]), op.off, strip_dash(op["telNo"])});
    return word_json(changed > 0 ? "complete" : "notexist");
}

using Handler = std::function<std::string(Op&)>;

const std::map<std::string, Handler>& handlers() {
    // Keys are pKind values. The static is built once, on first use, and several keys share one
    // function with a different flag.
    static const std::map<std::string, Handler> table{
        {"myname", myname},
        {"upluspw", upluspw},
        {"update_skb_id", update_skb_id},
        {"customer", customer},
        {"select_group",
         [](Op& op) {
             return answer_json(op.db.query("SELECT g_name, m_nums, g_num FROM grp WHERE off_id = "
                                            "? AND u_num = ? ORDER BY g_num",
                                            {op.off, to_int(op["u_num"])}));
         }},
        {"myemp",
         [](Op& op) {
             return answer_json(op.db.query("SELECT u_name, u_num, u_hp, u_position, u_tel FROM "
                                            "staff WHERE off_id = ? ORDER BY u_num",
                                            {op.off}));
         }},
        {"select_customer", select_customer},
        {"insert_customer", [](Op& op) { return save_customer(op, false); }},
        {"update_customer", [](Op& op) { return save_customer(op, true); }},
        {"callhistory_total", [](Op& op) { return callhistory_total(op, false); }},
        {"callhistory_out_total", [](Op& op) { return callhistory_total(op, true); }},
        {"callhistory", [](Op& op) { return callhistory(op, false); }},
        {"callhistory_out", [](Op& op) { return callhistory(op, true); }},
        {"alrim_count", [](Op& op) { return alrim(op, true); }},
        {"alrim", [](Op& op) { return alrim(op, false); }},
        {"update_alrim", update_alrim},
        {"callData", [](Op& op) { return call_data(op, false); }},
        {"callData_empty", [](Op& op) { return call_data(op, true); }},
        {"get_calendar", get_calendar},
        {"busyCall", [](Op& op) { return record_call(op, "2"); }},
        {"failSend", [](Op& op) { return record_call(op, "10"); }},
        {"received_sms", received_sms},
        {"customer_tel", customer_tel},
        {"update_recordFile", update_record_file},
        {"select_recordFile", select_record_file},
        {"insert_sms", [](Op& op) { return insert_sms(op, op["smsList"]); }},
        {"insert_sms1", [](Op& op) { return insert_sms(op, op["c_tel"]); }},
        {"select_kakao_list", select_kakao_list},
        {"select_tel", select_tel},
        {"update_tel", update_tel},
        {"insert_kakao", insert_kakao},
        {"select_kakao", kakao_lists_of},
        {"delete_kakao", delete_kakao},
        {"kakao_preView", kakao_preview},
        {"check_kakao_list", check_kakao_list},
        {"dup_kakao_list", dup_kakao_list},
        {"kakao_send_list", kakao_send_list},
        {"update_bookmark", update_bookmark},
        {"insert_group", insert_group},
        {"delete_group", delete_group},
        {"insert_history", insert_history},
    };
    return table;
}

} // namespace

std::string answer_json(const std::vector<OfficeDb::Row>& rows, const std::string& null_column) {
    // An empty result becomes one row whose null_column holds the text "null", so clients cannot
    // tell it from a real value "null".
    if (rows.empty())
        return "{\"return\":[{\"" + null_column + "\":\"null\"}]}";
    std::string out = "{\"return\":[";
    for (std::size_t r = 0; r < rows.size(); ++r) {
        out += r ? ",{" : "{";
        for (std::size_t c = 0; c < rows[r].size(); ++c) {
            if (c)
                out += ',';
            out += '"';
            // Column names are written without escaping; values pass through encode_answer_value,
            // and every value is sent as a JSON string.
            out += rows[r][c].first; // column names are our own ASCII names
            out += "\":\"";
            out += encode_answer_value(rows[r][c].second);
            out += '"';
        }
        out += '}';
    }
    return out + "]}";
}

OfficeService::OfficeService(OfficeDb& db, Now now, int cercode_tolerance_secs)
    : db_(db), now_(std::move(now)), tolerance_secs_(cercode_tolerance_secs) {}

std::string OfficeService::kind_of(const std::string& body) {
    Params params;
    // An unparsable body gives an empty kind, the same as a body without pKind.
    return parse_param_body(body, params) ? param(params, "pKind") : std::string();
}

HttpAnswer OfficeService::login(const std::string& body) {
    Params params;
    // Only an unparsable body gives 400; rejected cercodes and bad credentials answer 200 with a
    // status word.
    if (!parse_param_body(body, params))
        return {400, word_json("fail_param")};
    if (!cercode_ok(param(params, "cercode"), now(), tolerance_secs_))
        return {200, word_json("cer_deny")};
    // Before the login the client sends its user id as off_id.
    const std::string user_id = param(params, "off_id");
    // The account is looked up by the user id, and the password is compared by SHA-512 digest; an
    // unknown user and a wrong password give the same "fail_input" answer.
    const Rows account =
        db_.query("SELECT off_id, pass_sha512 FROM account WHERE u_id = ?", {user_id});
    if (account.empty() || account[0][1].second != sha512_hex(param(params, "passwd")))
        return {200, answer_json({Row{{"result", "0"}, {"rvalue", "fail_input"}}})};
    const std::string off_id = account[0][0].second;
    const std::string tel = strip_dash(param(params, "telNo"));
    const Rows staff =
        db_.query("SELECT skb_id FROM staff WHERE off_id = ? AND u_tel = ?", {off_id, tel});
    // A staff member without an skb_id, or no staff row for the phone, yields the text "null".
    const std::string skb_id =
        staff.empty() || staff[0][0].second.empty() ? "null" : staff[0][0].second;

    const std::string token = random_token();
    {
        std::lock_guard lock(sessions_mutex_);
        // Each login adds a new token; earlier tokens of the same user stay valid.
        sessions_[token] = Session{off_id, user_id, tel};
    }
    HttpAnswer answer{200,
                      answer_json({Row{{"result", "1"}, {"off_id", off_id}, {"skb_id", skb_id}}})};
    // Secure and HttpOnly keep the token to HTTPS and out of page scripts; Path=/ sends it to
    // every route.
    answer.set_cookie = std::string(kSessionCookie) + "=" + token + "; Path=/; Secure; HttpOnly";
    return answer;
}

HttpAnswer OfficeService::get_data(const std::string& body, const std::string& session) {
    Params params;
    if (!parse_param_body(body, params))
        return {400, word_json("fail_param")};
    std::string office;
    {
        // The lock is held only to copy the office out, so slow handlers never block logins.
        std::lock_guard lock(sessions_mutex_);
        const auto it = sessions_.find(session);
        if (it != sessions_.end())
            office = it->second.off_id;
    }
    // No data without the session of the office the request names.
    if (office.empty() || office != param(params, "off_id"))
        return {403, word_json("no_session")};
    // The cercode is checked only after the session, so a request without a session always gets
    // 403.
    if (!cercode_ok(param(params, "cercode"), now(), tolerance_secs_))
        return {200, word_json("cer_deny")};
    try {
        return {200, answer(office, params)};
    } catch (const std::exception& e) {
        // Any handler exception, including a rethrown insert_kakao failure, becomes 500 "error".
        return {500, word_json("error")};
    }
}

std::string OfficeService::answer(const std::string& off_id, const Params& params) {
    const auto it = handlers().find(param(params, "pKind"));
    if (it == handlers().end())
        return word_json("unknown_kind");
    // The database mutex is held for the whole handler, so check-then-write handlers such as
    // save_customer and insert_kakao's transaction do not interleave with other requests.
    std::lock_guard lock(db_.mutex());
    // now() is read once, so every timestamp written by one operation is the same.
    Op op{db_, off_id, params, now()};
    return it->second(op);
}

HttpAnswer OfficeService::write_exception(const std::map<std::string, std::string>& fields,
                                          const std::string& query) {
    auto field = [&](const char* name) {
        const auto it = fields.find(name);
        const std::string raw = it == fields.end() ? std::string() : it->second;
        // Fields arrive in CP949; cp949::decode gives a QString and toStdString stores UTF-8. A
        // missing field is stored as an empty string.
        return cp949::decode(QByteArray::fromStdString(raw)).toStdString();
    };
    db_.execute("INSERT INTO exception_report (received_at, off_id, telno, formname, state, param, "
                "fcname, query) "
                "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                {stamp(now()), field("off_id"), field("telno"), field("formname"), field("state"),
                 field("param"), field("fcname"), query});
    return {200, "ok", "text/plain; charset=utf-8"};
}

std::vector<ExceptionRecord> OfficeService::exception_reports() {
    std::vector<ExceptionRecord> out;
    for (const Row& r :
         db_.query("SELECT received_at, off_id, telno, formname, state, param, fcname, query "
                   "FROM exception_report ORDER BY e_num"))
        out.push_back({r[0].second, r[1].second, r[2].second, r[3].second, r[4].second, r[5].second,
                       r[6].second, r[7].second});
    return out;
}

std::string OfficeService::get_sha(const std::string& scrambled) const {
    // Unscrambles the input and returns its SHA-512 hex digest, the value upluspw stores for the
    // same scrambled text.
    return sha512_hex(unscramble_fixed(scrambled));
}

} // namespace darvell::standin
