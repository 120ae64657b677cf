#include "platform/cp949.h"
#include "standin/office/demo_office.h"
#include "standin/office/office_codec.h"
#include "standin/office/office_server.h"
#include "temp_folder.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>
#include <set>

using namespace darvell;
using namespace darvell::standin;

namespace {

using Json = nlohmann::ordered_json;

// The client's value encoding: quote markers and the escaped plus, then URL encoding.
std::string client_encode(std::string v) {
    // After each replacement the search resumes after the inserted text, so "%2B" and the marker
    // words are never scanned again. Quotes are replaced before '+', and the result is then
    // URL-encoded.
    auto replace = [&](const std::string& from, const std::string& to) {
        for (auto p = v.find(from); p != std::string::npos; p = v.find(from, p + to.size()))
            v.replace(p, from.size(), to);
    };
    replace("'", "&singile");
    replace("\"", "&double");
    replace("+", "%2B");
    return encode_answer_value(v);
}

// The code is "123456" followed by the scrambled yyyyMMddHHmmss of the given time. The service
// accepts it only near its own clock, within 300 seconds as shown below.
std::string cercode_at(const QDateTime& t) {
    const std::string stamp = t.toString("yyyyMMddHHmmss").toStdString();
    return "123456" + scramble(stamp, 12, 34, 56);
}

class OfficeServiceTest : public ::testing::Test {
protected:
    // The client trusts only the CA file the server wrote, with server certificate checking turned
    // on.
    OfficeServiceTest() : server(options()) {
        server.start();
        client = std::make_unique<httplib::SSLClient>("127.0.0.1", server.port());
        client->set_ca_cert_path(server.ca_file().c_str());
        client->enable_server_certificate_verification(true);
    }
    OfficeServerOptions options() {
        OfficeServerOptions o;
        o.cert_folder = dir.path().toStdString() + "certs";
        o.large_customers = 30;
        return o;
    }

    // Posts pKind + params + the session fields; returns (status, parsed answer).
    std::pair<int, Json> post(const std::string& path, const std::string& kind,
                              std::vector<std::pair<std::string, std::string>> params,
                              const std::string& off_id,
                              QDateTime at = QDateTime::currentDateTime()) {
        // pKind goes first and the session fields last, the same order the client uses.
        params.insert(params.begin(), {"pKind", kind});
        params.emplace_back("off_id", off_id);
        params.emplace_back("telNo", DemoLogin::kPhone);
        params.emplace_back("cercode", cercode_at(at));
        // Names are written as they are and only the values are encoded, giving
        // param={"param":[{"pKind":"…","off_id":"…",…}]}.
        std::string body = "param={\"param\":[{";
        for (std::size_t i = 0; i < params.size(); ++i)
            body +=
                (i ? "\",\"" : "\"") + params[i].first + "\":\"" + client_encode(params[i].second);
        body += "\"}]}";
        httplib::Headers headers;
        // A cookie is sent only after some answer has set one.
        if (!cookie.empty())
            headers.emplace("Cookie", cookie);
        auto res = client->Post(path.c_str(), headers, body, "application/x-www-form-urlencoded");
        if (!res)
            return {0, Json()};
        // The name=value part before the first ';' is kept for sending, and the whole header is
        // kept for the attribute checks.
        if (res->has_header("Set-Cookie")) {
            const std::string set = res->get_header_value("Set-Cookie");
            cookie = set.substr(0, set.find(';'));
            set_cookie = set;
        }
        // Parsing with exceptions off returns a discarded value instead of throwing when the body
        // is not JSON.
        return {res->status, Json::parse(res->body, nullptr, false)};
    }
    std::pair<int, Json> get_data(const std::string& kind,
                                  std::vector<std::pair<std::string, std::string>> params = {},
                                  const std::string& off_id = DemoLogin::kOffice) {
        return post("/Darvell/get_data.php", kind, std::move(params), off_id);
    }
    void login() {
        // For login, the user id goes in the off_id field.
        const auto [status, answer] = post("/Darvell/login_ok.php", "login",
                                           {{"passwd", DemoLogin::kPassword}}, DemoLogin::kUserId);
        ASSERT_EQ(status, 200);
        ASSERT_EQ(answer["return"][0]["result"], "1");
    }
    // An answer cell as the client reads it (URL-decoded).
    static std::string cell(const Json& answer, std::size_t row, const std::string& name) {
        std::string out;
        // Cells arrive URL-encoded, and the client decodes them before use.
        url_decode(answer["return"][row][name].get<std::string>(), out);
        return out;
    }

    darvell::testing::TempFolder dir;
    OfficeServer server;
    std::unique_ptr<httplib::SSLClient> client;
    std::string cookie, set_cookie;
};

} // namespace

// Without a cookie the answer is 403 and carries no user data.
TEST_F(OfficeServiceTest, NoDataWithoutTheSessionOfThatOffice) {
    auto [status, answer] = get_data("myname");
    EXPECT_EQ(status, 403);
    EXPECT_FALSE(answer.dump().find("u_name") != std::string::npos);

    // A cookie value the server never issued is refused.
    cookie = std::string(OfficeService::kSessionCookie) + "=forged0123456789";
    EXPECT_EQ(get_data("customer", {{"total_mod", "total"}}).first, 403);

    login();
    // The session cookie is marked Secure and HttpOnly.
    EXPECT_NE(set_cookie.find("Secure"), std::string::npos);
    EXPECT_NE(set_cookie.find("HttpOnly"), std::string::npos);
    std::tie(status, answer) = get_data("myname");
    EXPECT_EQ(status, 200);
    EXPECT_EQ(answer["return"][0].begin().key(), "u_name");

    // The demo office's session does not open another office.
    std::tie(status, answer) = get_data("customer", {{"total_mod", "total"}}, "large");
    EXPECT_EQ(status, 403);
    EXPECT_EQ(answer["return"][0]["result"], "no_session");
}

TEST_F(OfficeServiceTest, LoginAnswersOfficeOrFailInput) {
    struct Case {
        const char* user;
        const char* password;
        const char* first;
    };
    // A wrong password and an unknown user both fail; demo and staff02 both log into office
    // "demo". The cookies are cleared each round, so set_cookie reflects only this login.
    for (const Case& c : {Case{"demo", "wrong", "0"}, Case{"nobody", "demo1234", "0"},
                          Case{"demo", "demo1234", "1"}, Case{"staff02", "demo1234", "1"}}) {
        SCOPED_TRACE(c.user);
        cookie.clear();
        set_cookie.clear();
        const auto [status, answer] =
            post("/Darvell/login_ok.php", "login", {{"passwd", c.password}}, c.user);
        EXPECT_EQ(status, 200);
        const Json& row = answer["return"][0];
        EXPECT_EQ(row["result"], c.first);
        if (std::string(c.first) == "1") {
            EXPECT_EQ(row["off_id"], "demo");
            EXPECT_FALSE(set_cookie.empty());
        } else {
            EXPECT_EQ(row["rvalue"], "fail_input");
            EXPECT_TRUE(set_cookie.empty());
        }
    }
}

TEST_F(OfficeServiceTest, RequestCodeMustMatchTheServiceClock) {
    login();
    const QDateTime now = QDateTime::currentDateTime();
    // Offsets of 0, −200 and 250 seconds are within 300 and pass, while −420 and 900 are denied. A
    // denial still answers 200 and carries cer_deny in the body.
    for (int offset : {0, -200, 250, -420, 900}) {
        SCOPED_TRACE(offset);
        const auto [status, answer] =
            post("/Darvell/get_data.php", "myname", {}, "demo", now.addSecs(offset));
        EXPECT_EQ(status, 200);
        const bool denied = answer["return"][0].begin().value() == "cer_deny";
        EXPECT_EQ(denied, std::abs(offset) > 300);
    }
    // Codes that are too short or too long are rejected.
    EXPECT_FALSE(cercode_ok("12345601", now, 300));
    EXPECT_FALSE(cercode_ok(std::string(48, 'x'), now, 300));
    EXPECT_FALSE(cercode_ok("99" + cercode_at(now).substr(2), now, 300)); // R1 above 98
}

TEST_F(OfficeServiceTest, ValuesWithSqlMetacharactersAreStoredAndReturnedAsTyped) {
    login();
    // The values contain quotes, %, _, a backslash, '+', comment marks and statement separators.
    const std::vector<std::string> values = {"O'Brien & Sons",
                                             "50% 할인",
                                             "500 할인",
                                             "a_b",
                                             "axb",
                                             "\"quoted\" \\ end",
                                             "1+1",
                                             "x'); DELETE FROM customer; --",
                                             "' OR 1=1 --",
                                             "세무; DROP TABLE staff"};
    for (const std::string& v : values) {
        SCOPED_TRACE(v);
        const auto [status, answer] =
            get_data("insert_customer",
                     {{"m_com", v}, {"m_memo", v}, {"hometax_id", v}, {"m_tel", "021234"}});
        ASSERT_EQ(status, 200);
        ASSERT_EQ(answer["return"][0]["result"], "complete");
        // The stored row is read straight from the database, bypassing the service's answer
        // encoding.
        const auto stored =
            server.db().query("SELECT m_num, m_com, m_memo, hometax_id FROM customer "
                              "WHERE m_num = (SELECT MAX(m_num) FROM customer)");
        EXPECT_EQ(stored[0][1].second, v);
        EXPECT_EQ(stored[0][2].second, v);
        EXPECT_EQ(stored[0][3].second, v);
        const auto [s2, one] = get_data("select_customer", {{"m_num", stored[0][0].second}});
        EXPECT_EQ(cell(one, 0, "m_com"), v);
        EXPECT_EQ(cell(one, 0, "hometax_id"), v);
    }
    // The staff table still has 26 rows after all the inserts, so none of the text ran as a
    // statement.
    EXPECT_EQ(server.db().query("SELECT COUNT(*) FROM staff")[0][0].second, "26");

    // Search words are text, not patterns.
    for (const auto& [word, expected] : std::vector<std::pair<std::string, std::string>>{
             {"50%", "50% 할인"}, {"a_b", "a_b"}, {"' OR 1=1 --", "' OR 1=1 --"}}) {
        SCOPED_TRACE(word);
        const auto [status, answer] = get_data("customer", {{"offSet", "0"}, {"searchWord", word}});
        ASSERT_EQ(answer["return"].size(), 1u);
        EXPECT_EQ(cell(answer, 0, "m_com"), expected);
    }
}

TEST_F(OfficeServiceTest, DemoOfficeAnswersTheViews) {
    login();
    auto [s, me] = get_data("myname");
    const std::string u_num = cell(me, 0, "u_num");
    // The demo office has 320 customers.
    EXPECT_EQ(cell(me, 0, "total"), "320");
    EXPECT_EQ(cell(me, 0, "mycompany"), "마로벤 세무회계");

    // A page holds 100 rows, so offset 300 returns the remaining 320 − 300 = 20.
    auto [s1, page] = get_data("customer", {{"offSet", "0"}, {"searchWord", ""}});
    EXPECT_EQ(page["return"].size(), 100u);
    auto [s2, tail] = get_data("customer", {{"offSet", "300"}, {"searchWord", ""}});
    EXPECT_EQ(tail["return"].size(), 20u);
    auto [s3, mine] = get_data(
        "customer", {{"offSet", "0"}, {"searchWord", ""}, {"m_bookmark", "," + u_num + ","}});
    EXPECT_EQ(mine["return"].size(), 19u); // every 17th of 320

    auto [s4, calls] = get_data("callhistory", {{"u_num", u_num}, {"offSet", "0"}});
    ASSERT_EQ(calls["return"].size(), 20u);
    // ordered_json keeps the answer's key order. The third key must be c_date_y because the client
    // reads these cells by position.
    auto it = calls["return"][0].begin();
    std::advance(it, 2);
    EXPECT_EQ(it.key(), "c_date_y"); // read by position
    auto [s5, total] = get_data("callhistory_total", {{"u_num", u_num}});
    EXPECT_EQ(cell(total, 0, "total"), "40");

    auto [s6, notes] = get_data("alrim", {{"u_num", u_num}});
    std::set<std::string> kinds;
    for (const auto& row : notes["return"])
        kinds.insert(row["kind"].get<std::string>());
    EXPECT_EQ(kinds.size(), 8u);
    auto [s7, unread] = get_data("alrim_count", {{"u_num", u_num}});
    EXPECT_EQ(unread["return"].size(), 5u);

    std::string with_customer, without_customer;
    // A trans_s notice has a customer linked, so callData returns a company. A trans_e notice has
    // none, so callData answers "null", while callData_empty still returns the work fields.
    for (const auto& row : notes["return"]) {
        if (row["kind"] == "trans_s")
            with_customer = row["seq"];
        if (row["kind"] == "trans_e")
            without_customer = row["seq"];
    }
    auto [s8, work] = get_data("callData", {{"seq", with_customer}});
    EXPECT_FALSE(cell(work, 0, "m_com").empty());
    auto [s9, none] = get_data("callData", {{"seq", without_customer}});
    EXPECT_EQ(none["return"][0]["result"], "null");
    auto [s10, bare] = get_data("callData_empty", {{"seq", without_customer}});
    EXPECT_TRUE(bare["return"][0].contains("u_positon"));

    auto [s11, today] = get_data("get_calendar", {{"u_num", u_num}});
    EXPECT_EQ(today["return"].size(), 3u);
    auto [s12, groups] = get_data("select_group", {{"u_num", u_num}});
    EXPECT_EQ(groups["return"].size(), 2u);

    // Looking up a customer's mobile number finds that customer, and an unknown number answers
    // "null".
    const std::string hp = cell(page, 0, "m_hp");
    auto [s13, caller] = get_data("customer_tel", {{"tel", hp}});
    EXPECT_EQ(cell(caller, 0, "m_hp"), hp);
    auto [s14, stranger] = get_data("customer_tel", {{"tel", "01000000000"}});
    EXPECT_EQ(stranger["return"][0]["result"], "null");
}

TEST_F(OfficeServiceTest, WriteOperationsAnswerTheirWords) {
    login();
    const auto [s, me] = get_data("myname");
    const std::string u_num = cell(me, 0, "u_num");
    // A customer with no bookmark, so the first registration can succeed.
    const std::string m_num = server.db()
                                  .query("SELECT MIN(m_num) FROM customer WHERE off_id = 'demo' "
                                         "AND m_bookmark = ''")[0][0]
                                  .second;
    // Returns the first value of the first answer row, URL-decoded.
    auto word = [&](const std::string& kind,
                    std::vector<std::pair<std::string, std::string>> params) {
        std::string out;
        url_decode(get_data(kind, std::move(params))
                       .second["return"][0]
                       .begin()
                       .value()
                       .get<std::string>(),
                   out);
        return out;
    };
    // Registering returns complete, registering again returns exist, clearing returns complete,
    // and an unknown customer returns fail_update.
    EXPECT_EQ(word("update_bookmark", {{"u_num", u_num}, {"m_num", m_num}, {"m_reg", "reg"}}),
              "complete");
    EXPECT_EQ(word("update_bookmark", {{"u_num", u_num}, {"m_num", m_num}, {"m_reg", "reg"}}),
              "exist");
    EXPECT_EQ(word("update_bookmark", {{"u_num", u_num}, {"m_num", m_num}, {"m_reg", "clear"}}),
              "complete");
    EXPECT_EQ(word("update_bookmark", {{"u_num", u_num}, {"m_num", "999999"}, {"m_reg", "reg"}}),
              "fail_update");

    const std::string g_num = server.db().query("SELECT MIN(g_num) FROM grp")[0][0].second;
    // Adding returns complete, adding again returns exist, an unknown group returns incorrect, and
    // then the group is deleted.
    EXPECT_EQ(word("insert_group", {{"g_num", g_num}, {"u_num", u_num}, {"m_num", m_num}}),
              "complete");
    EXPECT_EQ(word("insert_group", {{"g_num", g_num}, {"u_num", u_num}, {"m_num", m_num}}),
              "exist");
    EXPECT_EQ(word("insert_group", {{"g_num", "424242"}, {"u_num", u_num}, {"m_num", m_num}}),
              "incorrect");
    EXPECT_EQ(word("delete_group", {{"u_num", u_num}, {"g_num", g_num}}), "complete");

    const std::string com_num =
        server.db()
            .query("SELECT m_comNum FROM customer WHERE m_num = ?", {std::stoll(m_num)})[0][0]
            .second;
    // Reusing an existing m_comNum is refused with dup, and rvalue names the field.
    const auto [sd, dup] =
        get_data("insert_customer", {{"m_com", "새 거래처"}, {"m_comNum", com_num}});
    EXPECT_EQ(dup["return"][0]["result"], "dup");
    EXPECT_EQ(dup["return"][0]["rvalue"], "comNum");

    EXPECT_EQ(word("insert_history", {{"m_num", m_num},
                                      {"u_num", u_num},
                                      {"c_flag", "9"},
                                      {"c_manual", "2"},
                                      {"c_complete", "1"},
                                      {"c_content_gubun", "부가세"},
                                      {"c_content", "자료 요청"},
                                      {"c_name", "테스트"}}),
              "complete");
    // Two numbers separated by '|' give two outgoing rows.
    EXPECT_EQ(
        word("insert_sms",
             {{"smsList", "01011112222|01033334444"}, {"u_num", u_num}, {"c_content", "안내"}}),
        "complete");
    EXPECT_EQ(server.db().query("SELECT COUNT(*) FROM sms WHERE direction = 'out'")[0][0].second,
              "2");

    // A notice list: save, list, check, find duplicates, delete.
    const std::vector<std::pair<std::string, std::string>> period = {
        {"user_id", "demo"}, {"s_kind", "2"}, {"s_type", "2024년 귀속"}};
    auto with = [&](std::vector<std::pair<std::string, std::string>> extra) {
        auto p = period;
        p.insert(p.end(), extra.begin(), extra.end());
        return p;
    };
    // Columns are '|'-separated lists with a trailing '|'. select_kakao_list later returns 2 rows
    // for this list.
    EXPECT_EQ(word("insert_kakao", with({{"s_cnt", "3"},
                                         {"s_limit", "2024-05-31"},
                                         {"m_comNum", "1|2|"},
                                         {"m_com", "가|나|"},
                                         {"m_gubun", "0|1|"},
                                         {"m_hp", "01011112222|01011112222/|"},
                                         {"price", "1000||"},
                                         {"l_no", "0"}})),
              "complete");
    const auto [sl, lists] = get_data("select_kakao", period);
    ASSERT_EQ(lists["return"].size(), 1u);
    const std::string seq = cell(lists, 0, "seq");
    EXPECT_EQ(get_data("select_kakao_list", {{"l_no", seq}}).second["return"].size(), 2u);
    // check answers with one company name from the list. dup answers with the phone number that
    // appears twice, and answers complete once the list is deleted.
    EXPECT_EQ(word("check_kakao_list", period), "나");
    EXPECT_EQ(word("dup_kakao_list", period), "01011112222");
    EXPECT_EQ(word("delete_kakao", {{"l_no", seq}}), "complete");
    EXPECT_EQ(word("dup_kakao_list", period), "complete");
}

TEST_F(OfficeServiceTest, ExceptionReportsDigestAndVersion) {
    // A report as the client sends it: code page 949 bytes, '&' of the request as "|||".
    const std::string korean = "%C8%AB%B1%E6%B5%BF"; // 홍길동
    const std::string target =
        "/Darvell/write_exception.php?off_id=" + korean +
        "&telno=0212345601&formname=mainFrm&state=except=%7CAccess%20violation%7C"
        "&param=https://x/Darvell/get_data.php%3Fparam=%7B%7D|||y=1&fcname=get_name";
    auto res = client->Get(target.c_str());
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    const auto reports = server.exception_reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].off_id, "홍길동");
    EXPECT_EQ(reports[0].state, "except=|Access violation|");
    // %3F and %7B%7D are decoded, while "|||" is kept as sent.
    EXPECT_EQ(reports[0].param, "https://x/Darvell/get_data.php?param={}|||y=1");
    EXPECT_EQ(reports[0].fcname, "get_name");
    auto listed = client->Get("/standin/exceptions");
    ASSERT_TRUE(listed);
    EXPECT_EQ(Json::parse(listed->body)[0]["formname"], "mainFrm");

    // The service takes the scrambled string and returns the SHA-512 of the plain text as hex: 64
    // bytes give 128 characters.
    auto sha = client->Get(("/Darvell/get_sha.php?str=" + scramble_fixed("0000")).c_str());
    ASSERT_TRUE(sha);
    EXPECT_EQ(sha->body, sha512_hex("0000"));
    EXPECT_EQ(sha->body.size(), 128u);
    auto version = client->Get("/Darvell/version.txt");
    ASSERT_TRUE(version);
    EXPECT_FALSE(version->body.empty());
}

TEST(OfficeData, LargeOfficeAnswersItsWholeList) {
    // An in-memory database with 20000 generated customers. total_mod=total asks for the whole
    // list at once, and every m_num must be distinct.
    OfficeDb db(":memory:");
    db.create_schema();
    generate_large_office(db, 20000);
    OfficeService service(db);
    const Json answer =
        Json::parse(service.answer("large", {{"pKind", "customer"}, {"total_mod", "total"}}));
    ASSERT_EQ(answer["return"].size(), 20000u);
    std::set<std::string> numbers;
    for (const auto& row : answer["return"])
        numbers.insert(row["m_num"].get<std::string>());
    EXPECT_EQ(numbers.size(), 20000u);
}

TEST(OfficeProgram, RunsAsAProcessOnAFreePort) {
    darvell::testing::TempFolder dir;
    QProcess process;
    // Port 0 lets the system pick a free port, which the program prints on its first output line.
    process.start(QCoreApplication::applicationDirPath() + "/standin-office",
                  {"--port", "0", "--cert-dir", dir.path() + "certs", "--client-ini",
                   dir.path() + "Darvell.ini"});
    ASSERT_TRUE(process.waitForStarted(10000));
    QByteArray line;
    // Output is read until a full line arrives, or until no data comes within 20 seconds.
    while (!line.contains('\n') && process.waitForReadyRead(20000))
        line += process.readAllStandardOutput();
    const QRegularExpression re("listening on https://127\\.0\\.0\\.1:(\\d+)");
    const auto match = re.match(QString::fromUtf8(line));
    ASSERT_TRUE(match.hasMatch()) << line.toStdString();
    // The client connects to the printed port and checks the certificate against the CA the
    // program wrote to the given folder.
    httplib::SSLClient client("127.0.0.1", match.captured(1).toInt());
    client.set_ca_cert_path((dir.path() + "certs/ca.pem").toStdString().c_str());
    client.enable_server_certificate_verification(true);
    auto version = client.Get("/Darvell/version.txt");
    ASSERT_TRUE(version);
    EXPECT_EQ(version->status, 200);
    // The client's settings now name the service (scrambled like every setting).
    const QByteArray ini = dir.read("Darvell.ini");
    EXPECT_TRUE(ini.contains("[service_url]"));
    EXPECT_TRUE(ini.contains("[service_ca]"));
    // The program is expected to end with exit code 0 when it is terminated.
    process.terminate();
    EXPECT_TRUE(process.waitForFinished(10000));
    EXPECT_EQ(process.exitCode(), 0);
}
