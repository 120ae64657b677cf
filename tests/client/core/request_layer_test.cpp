/*
 * Drives RequestLayer end to end against a local TLS office server that each test starts. The
 * tests check what reaches the server's database, what comes back into the primary grid dgrid and
 * the secondary grid dgrid2, and what lands in the daily activity log, txt/param.txt and the
 * exception reports. The fixture builds the pieces in dependency order: server, then certificate
 * and settings, then the HttpExceptionReporter, the ActivityLog that reports through it, and
 * finally the layer. Most tests log in first, since login stores the office id that later requests
 * carry. The request helper resets the parameters, adds pKind and the pairs, and sends them
 * through get_data1.
 */
#include "client/core/activity_log.h"
#include "client/core/cfunction.h"
#include "client/core/http_exception_reporter.h"
#include "client/core/request_layer.h"
#include "client/core/settings.h"
#include "platform/cp949.h"
#include "platform/data_protection.h"
#include "platform/widgets/dialogs.h"
#include "standin/office/demo_office.h"
#include "standin/office/office_codec.h"
#include "standin/office/office_server.h"
#include "temp_folder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace darvell;

namespace {

// Runs the event loop until `done` holds or the bound passes.
bool wait_until(const std::function<bool()>& done, int bound_ms = 20000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        // Returns false once more than bound_ms has passed with done still false; the check runs
        // before each wait, so a condition that is already true returns at once without touching
        // the event loop.
        if (timer.elapsed() > bound_ms)
            return false;
        // Each pass handles pending events for up to 20 ms, which lets network replies and timers
        // queued by the layer and the reporter make progress on this single thread.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

class RequestLayerTest : public ::testing::Test {
protected:
    // The order matters: log/ and txt/ must exist before the log and param files are written, the
    // server must run before its CA and base URL are read, and the reporter must exist before the
    // ActivityLog it is given to.
    RequestLayerTest() {
        QDir().mkpath(dir.path() + "log");
        QDir().mkpath(dir.path() + "txt");
        server.start();
        // Trusting only the server's own CA lets the layer's TLS check pass;
        // CertificateOfAnotherAuthorityIsRefused swaps this for a different authority.
        ca = QSslCertificate::fromData(QByteArray::fromStdString(server.ca_pem()));
        settings.base = QUrl(QString::fromStdString(server.base_url()));
        settings.trusted_ca = ca;
        reporter = std::make_unique<HttpExceptionReporter>(settings.base, ca, 5000);
        log = std::make_unique<ActivityLog>(ProgramFolder(dir.path()), clock, *reporter);
        session.user_id = QString::fromLatin1(standin::DemoLogin::kUserId);
        session.tel_no = QString::fromLatin1(standin::DemoLogin::kPhone);
        layer = make_layer(settings, clock);
    }

    // Tests that need a different timeout, clock, CA or base URL build a second layer through
    // this, sharing the fixture's session, log, dialogs and folder.
    std::unique_ptr<RequestLayer> make_layer(const ServiceSettings& s, const Clock& c) {
        return std::make_unique<RequestLayer>(s, session, *log, dialogs, c,
                                              ProgramFolder(dir.path()));
    }

    // pKind first, then the pairs; primary channel on get_data.php unless told otherwise.
    void request(RequestLayer& l, const QString& kind,
                 const QList<QPair<QString, QString>>& params = {},
                 const QString& path = QString::fromLatin1(kGetDataPath)) {
        // Parameters accumulate on the layer, so each request starts from an empty list and pKind
        // is always the first name this helper sends.
        l.clear_param();
        l.add_param("pKind", kind);
        for (const auto& [name, value] : params)
            l.add_param(name, value);
        // The tests read dgrid as soon as this returns, with no wait_until, so the answer is
        // already loaded by then.
        l.get_data1(l.address(path), l.make_param());
    }
    void request(const QString& kind, const QList<QPair<QString, QString>>& params = {}) {
        request(*layer, kind, params);
    }

    void login(RequestLayer& l,
               const QString& password = QString::fromLatin1(standin::DemoLogin::kPassword)) {
        // A successful login answers one row with "1" in the first cell and the office id in the
        // second; the id is stored in session.off_id for the requests that follow.
        request(l, "login", {{"passwd", password}}, QString::fromLatin1(kLoginPath));
        ASSERT_EQ(l.dgrid.row_count(), 1);
        ASSERT_EQ(l.dgrid.cell(0, 0), "1");
        session.off_id = l.dgrid.cell(0, 1);
    }

    // Asks for myname and returns the third column of its row, the u_num that requests such as
    // alrim_count need.
    QString my_u_num() {
        request("myname");
        return layer->dgrid.cell(0, 2);
    }

    // The log is one file per day, log/log_yyyyMMdd.txt named by the current date and stored in
    // code page 949, so it is decoded before any text checks.
    QString log_text() const {
        return cp949::decode(
            dir.read("log/log_" + QDate::currentDate().toString("yyyyMMdd") + ".txt"));
    }

    // Members are destroyed in reverse order, so the layer goes before the log and reporter it
    // uses, and the server and the temporary folder go last.
    darvell::testing::TempFolder dir;
    standin::OfficeServer server;
    SystemClock clock;
    ScriptedDialogs dialogs;
    FixedSessionFields session;
    QList<QSslCertificate> ca;
    ServiceSettings settings;
    std::unique_ptr<HttpExceptionReporter> reporter;
    std::unique_ptr<ActivityLog> log;
    std::unique_ptr<RequestLayer> layer;
};

// The 23 names sent with insert_customer, in this order.
const QStringList kCustomerFields = {
    "m_com",      "m_gubun",     "m_comNum",  "m_corNum",   "u_num",     "m_tel",
    "add_tel",    "add_tel_1",   "add_tel_2", "m_addrZip",  "m_addr",    "m_name",
    "m_hp",       "m_name_ceo",  "m_hp_ceo",  "m_pwd",      "m_use",     "m_memo",
    "hometax_id", "hometax_pwd", "add_name",  "add_name_1", "add_name_2"};

// Builds one pair per name in kCustomerFields; a name missing from values defaults to "0" for
// m_gubun and u_num, "1" for m_use, and empty otherwise. For {{"m_com","x"}} the result has 23
// pairs with m_com "x", m_gubun "0", m_use "1" and m_tel "".
QList<QPair<QString, QString>> customer_params(const QHash<QString, QString>& values) {
    QList<QPair<QString, QString>> out;
    for (const QString& f : kCustomerFields)
        out.append(
            {f, values.value(f, f == "m_gubun" || f == "u_num" ? "0" : (f == "m_use" ? "1" : ""))});
    return out;
}

} // namespace

// Each value mixes quotes, ampersands, plus signs, percent and underscore wildcards, a backslash
// or SQL-looking text, and must survive insert, search and select unchanged.
TEST_F(RequestLayerTest, TypedValuesArriveAndComeBackUnchanged) {
    login(*layer);
    const QStringList values = {"O'Neil 상사",   "say \"hi\" now",
                                "1+1=2 & 2+2=4", "R&D 센터",
                                "100% 순이익",   "a_b 무역",
                                "back\\slash",   "'; DROP TABLE customer; --",
                                "x' OR '1'='1",  "세무 & \"회계\" + 1'"};
    for (const QString& value : values) {
        SCOPED_TRACE(value.toStdString());
        request("insert_customer",
                customer_params({{"m_com", value}, {"m_memo", value}, {"m_tel", "0211112222"}}));
        // The insert answer has a result column that reads "complete" on success.
        ASSERT_EQ(layer->dgrid.cell(0, layer->find_column("result")), "complete");

        // Stored exactly as typed.
        const auto stored =
            server.db().query("SELECT m_num, m_com, m_memo FROM customer WHERE m_num = "
                              "(SELECT MAX(m_num) FROM customer)");
        // Each pass adds exactly one customer, so the row with the highest m_num is the one just
        // inserted.
        ASSERT_EQ(stored.size(), 1u);
        EXPECT_EQ(QString::fromStdString(stored[0][1].second), value);
        EXPECT_EQ(QString::fromStdString(stored[0][2].second), value);

        // A search with the same text finds that customer only (no wildcard or quote leaks).
        request("customer", {{"offSet", "0"}, {"searchWord", value}});
        // An exact-text search must match only this customer; a wildcard or quote passed through
        // as syntax would match several rows or none.
        ASSERT_EQ(layer->dgrid.row_count(), 1);
        EXPECT_EQ(layer->dgrid.cell(0, "m_com"), value);

        request("select_customer", {{"m_num", QString::fromStdString(stored[0][0].second)}});
        ASSERT_EQ(layer->dgrid.row_count(), 1);
        EXPECT_EQ(layer->dgrid.cell(0, "m_com"), value);
        EXPECT_EQ(layer->dgrid.cell(0, "m_memo"), value);
    }
    // The office total after the loop includes the ten customers inserted here.
    EXPECT_EQ(server.db().query("SELECT COUNT(*) FROM customer WHERE off_id = 'demo'")[0][0].second,
              "330");
}

// Square brackets come back as the full-width ［ and ］, and a stored <br> comes back as CRLF.
TEST_F(RequestLayerTest, BracketsBecomeFullWidthAndBrBreaksTheLine) {
    login(*layer);
    request("insert_customer",
            customer_params(
                {{"m_com", "a[1]"}, {"m_memo", "첫째 줄<br>둘째 줄"}, {"m_tel", "021234"}}));
    const auto stored = server.db().query("SELECT MAX(m_num) FROM customer");
    request("select_customer", {{"m_num", QString::fromStdString(stored[0][0].second)}});
    ASSERT_EQ(layer->dgrid.row_count(), 1);
    EXPECT_EQ(layer->dgrid.cell(0, "m_com"), QStringLiteral("a［1］"));
    EXPECT_EQ(layer->dgrid.cell(0, "m_memo"), QStringLiteral("첫째 줄\r\n둘째 줄"));
}

TEST_F(RequestLayerTest, AnswersThatAreEmptyShortNullOrBroken) {
    login(*layer);
    struct Case {
        const char* body;
        int rows;
        bool message;
    };
    // A null, missing or empty return array, or a body of only whitespace, loads nothing and shows
    // no dialog; text that is not JSON, or JSON cut short, loads nothing and shows one error
    // dialog.
    const Case cases[] = {
        {"{\"return\":null}", 0, false},         {"{}", 0, false},
        {"{\"return\":[]}", 0, false},           {"   \r\n   ", 0, false},
        {"this is certainly not json", 0, true}, {"{\"return\":[{\"a\":\"1\"}", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        // Clears the recorded dialogs so that each case counts only its own.
        dialogs.clear();
        server.script_answer("myemp", c.body);
        request("myemp");
        EXPECT_EQ(layer->dgrid.row_count(), c.rows);
        EXPECT_EQ(layer->dgrid.column_count(), 0);
        if (c.message) {
            ASSERT_EQ(dialogs.calls().size(), 1);
            EXPECT_EQ(dialogs.calls()[0].text, QStringLiteral("데이터 전송오류 다시 시도하세요."));
            EXPECT_EQ(dialogs.calls()[0].caption, QStringLiteral("오류"));
            EXPECT_EQ(dialogs.calls()[0].icon, Dialogs::Icon::Error);
        } else {
            EXPECT_TRUE(dialogs.calls().isEmpty());
        }
        // An empty grid refuses any cell with GridIndexError instead of returning text.
        EXPECT_THROW(layer->dgrid.cell(0, 0), GridIndexError);
    }

    // An empty body reads as one row whose "result" is "null".
    server.script_answer("myemp", "");
    request("myemp");
    ASSERT_EQ(layer->dgrid.row_count(), 1);
    EXPECT_EQ(layer->dgrid.cell(0, layer->find_column("result")), "null");
    // The log records the substituted answer with size=1, the same text the layer loads for an
    // empty body.
    EXPECT_TRUE(log_text().contains("threaddata: {\"return\":[{\"result\":\"null\"}]} size=1\r\n"));
}

TEST_F(RequestLayerTest, ValuesArePlacedByPositionAndSurplusMembersStopTheLoad) {
    login(*layer);
    // Values go to columns by their position in each object, not by member name: the second
    // object's first value "3" lands under a, the column named by the first object.
    server.script_answer("myemp", R"({"return":[{"a":"1","b":"2"},{"b":"3","a":"4"}]})");
    request("myemp");
    ASSERT_EQ(layer->dgrid.row_count(), 2);
    EXPECT_EQ(layer->dgrid.cell(1, layer->find_column("a")), "3");
    EXPECT_EQ(layer->dgrid.cell(1, layer->find_column("b")), "4");
    // An unknown name gives column 0, the same index as the first column.
    EXPECT_EQ(layer->find_column("missing"), 0);

    // Numbers, null and nested values are read as text.
    server.script_answer("myemp",
                         R"({"return":[{"n":12,"z":null,"o":{"k":1},"s":"%ea%b0%80+x&double"}]})");
    request("myemp");
    // Numbers, null and objects become their JSON text; in strings, percent escapes and + turn
    // back into characters and &double into a double quote, as the expected last cell shows.
    EXPECT_EQ(layer->dgrid.row(0),
              QStringList({"12", "null", QStringLiteral("{\"k\":1}"), QStringLiteral("가 x\"")}));

    // The second object has more members than the columns set by the first; the load stops there
    // and keeps only the first row, and the exception is logged.
    server.script_answer("myemp", R"({"return":[{"a":"1"},{"a":"2","b":"3"},{"a":"5"}]})");
    request("myemp");
    EXPECT_EQ(layer->dgrid.row_count(), 1);
    EXPECT_TRUE(log_text().contains("cfunction_set_jsonData_1_except=|"));
}

// get_data2 fills dgrid2 and names its columns with a 2 appended, keeping the plain name as the
// caption; dgrid still holds the myname answer.
TEST_F(RequestLayerTest, SecondaryGridNamesColumnsWithASuffix) {
    login(*layer);
    const QString u_num = my_u_num();
    layer->clear_param();
    layer->add_param("pKind", "alrim_count");
    layer->add_param("u_num", u_num);
    layer->get_data2(layer->get_data_url(), layer->make_param());
    ASSERT_EQ(layer->dgrid2.row_count(), 5); // the demo's unread notifications
    EXPECT_EQ(layer->dgrid2.column(0).name, "kind2");
    EXPECT_EQ(layer->dgrid2.column(0).caption, "kind");
    EXPECT_EQ(layer->dgrid.column(0).name, "u_name"); // the primary grid keeps its answer
}

// A 400 ms primary timeout and a held answer trace the whole failure path: an empty grid and
// Memo1, a log line with the exception and a timeout marker, and an exception report sent to the
// service.
TEST_F(RequestLayerTest, StalledAnswerTimesOutLogsAndReports) {
    ServiceSettings quick = settings;
    quick.primary_timeout_ms = 400;
    auto l = make_layer(quick, clock);
    login(*l);
    request(*l, "myname");
    ASSERT_EQ(l->dgrid.row_count(), 1);

    // hold keeps the server from answering myemp until release_held.
    server.hold("myemp");
    request(*l, "myemp");
    EXPECT_EQ(l->dgrid.row_count(), 0);
    EXPECT_EQ(l->dgrid.column_count(), 0);
    EXPECT_TRUE(l->Memo1.isEmpty());
    const QString text = log_text();
    EXPECT_TRUE(text.contains("mainFrm_get_data1_except=|Read timed out.|"));
    EXPECT_TRUE(text.contains(" threaddata: timeout size=0\r\n\r\n"));

    // The report is sent asynchronously, so the event loop runs until the server has recorded one.
    ASSERT_TRUE(wait_until([&] { return !server.exception_reports().empty(); }));
    const standin::ExceptionRecord report = server.exception_reports().back();
    EXPECT_EQ(report.formname, "mainFrm");
    EXPECT_EQ(report.fcname, "get_data1");
    EXPECT_EQ(report.state, "except=|Read timed out.|");
    EXPECT_EQ(report.off_id, standin::DemoLogin::kUserId);
    EXPECT_EQ(report.telno, standin::DemoLogin::kPhone);
    // The report carries the request that failed, not the one before it.
    EXPECT_NE(report.param.find("/Darvell/get_data.php?param={\"param\":[{\"pKind\":\"myemp\""),
              std::string::npos);
    // Lets the held request finish so that the server is not left with a stalled exchange.
    server.release_held();
}

// A fixed local time makes the code reproducible; the server's cercode_time reads that time back
// from it, and one second later the code differs.
TEST_F(RequestLayerTest, RequestCodeIsFortyEightDigitsOfTheLocalTime) {
    ManualClock manual(QDateTime(QDate(2024, 4, 10), QTime(14, 5, 9)));
    auto l = make_layer(settings, manual);
    const QString first = l->make_cercode();
    ASSERT_EQ(first.size(), 48);
    EXPECT_TRUE(QRegularExpression("^[0-9]{48}$").match(first).hasMatch());
    // Each of the first three two-digit groups stays at or below 98.
    for (int i = 0; i < 3; ++i)
        EXPECT_LE(first.mid(i * 2, 2).toInt(), 98);
    EXPECT_EQ(standin::cercode_time(first.toStdString()), manual.now());
    manual.advance_secs(1);
    const QString second = l->make_cercode();
    EXPECT_NE(first, second);
    EXPECT_EQ(standin::cercode_time(second.toStdString()), manual.now());
}

// A clock ten minutes behind yields a code that the service rejects, so login answers one row with
// cer_deny instead of a result.
TEST_F(RequestLayerTest, ServiceRefusesAClockMinutesOff) {
    ManualClock skewed(QDateTime::currentDateTime().addSecs(-10 * 60));
    auto l = make_layer(settings, skewed);
    request(*l, "login", {{"passwd", standin::DemoLogin::kPassword}},
            QString::fromLatin1(kLoginPath));
    ASSERT_EQ(l->dgrid.row_count(), 1);
    EXPECT_EQ(l->dgrid.cell(0, 0), "cer_deny");
}

TEST_F(RequestLayerTest, ParameterTextAndDiscord) {
    ManualClock manual(QDateTime(QDate(2024, 4, 10), QTime(14, 5, 9)));
    auto l = make_layer(settings, manual);
    session.off_id = "demo";
    l->clear_param();
    // The name is trimmed, so it appears as pKind in the output.
    l->add_param(" pKind ", "customer");
    l->add_param("searchWord", "a b'c");
    // A surplus value in pV is dropped without a message, while the surplus names in pN below
    // produce discord.
    l->pV << "surplus";
    // make_param appends off_id, telNo and cercode after the caller's pairs, writes a space as +
    // and ' as %26singile, and writes the text plus CRLF to txt/param.txt.
    const QString text = l->make_param();
    EXPECT_TRUE(
        text.startsWith("{\"param\":[{\"pKind\":\"customer\",\"searchWord\":\"a+b%26singilec\","
                        "\"off_id\":\"demo\",\"telNo\":\"0212345601\",\"cercode\":\""));
    EXPECT_TRUE(text.endsWith("\"}]}"));
    EXPECT_FALSE(text.contains("surplus"));
    EXPECT_EQ(dir.read("txt/param.txt"), text.toUtf8() + "\r\n");

    // Two names with no values make the lists disagree: make_param shows an OK/Cancel error
    // dialog, answered here by the scripted Ok, and returns "discord".
    l->pN << "extra"
          << "one more";
    dialogs.answer_next(Dialogs::Answer::Ok);
    EXPECT_EQ(l->make_param(), "discord");
    ASSERT_EQ(dialogs.calls().size(), 1);
    EXPECT_EQ(dialogs.calls()[0].text, QStringLiteral("시스템 오류 잠시후 다시 시도하세요."));
    EXPECT_EQ(dialogs.calls()[0].buttons, Dialogs::Buttons::OkCancel);
}

// A server certificate checked against another CA fails TLS; the failure is logged like a timeout
// with size=0, and the fixture's layer, which trusts the right CA, still logs in.
TEST_F(RequestLayerTest, CertificateOfAnotherAuthorityIsRefused) {
    const auto other = standin::TestCertificates::generate("Some other CA");
    ServiceSettings wrong = settings;
    wrong.trusted_ca = QSslCertificate::fromData(QByteArray::fromStdString(other.ca_pem()));
    auto l = make_layer(wrong, clock);
    request(*l, "login", {{"passwd", standin::DemoLogin::kPassword}},
            QString::fromLatin1(kLoginPath));
    EXPECT_EQ(l->dgrid.row_count(), 0);
    EXPECT_TRUE(log_text().contains("mainFrm_get_data1_except=|"));
    EXPECT_TRUE(log_text().contains(" threaddata: timeout size=0"));

    // The right authority is accepted by the same code path.
    login(*layer);
}

// The wrong password answers fail_input in the second cell; the real login follows.
TEST_F(RequestLayerTest, PasswordsAreMaskedInLogParamFileAndLastRequest) {
    request(*layer, "login", {{"passwd", "Demo1234"}}, QString::fromLatin1(kLoginPath));
    ASSERT_EQ(layer->dgrid.row_count(), 1);
    EXPECT_EQ(layer->dgrid.cell(0, 1), "fail_input");
    login(*layer);

    struct Case {
        QString kind;
        QList<QPair<QString, QString>> params;
        QString secret;
    };
    const QList<Case> cases = {
        {"upluspw", {{"u_id", "demo"}, {"pw", "CarrierPw9"}}, "CarrierPw9"},
        {"update_skb_id",
         {{"u_id", "demo"}, {"skb_id", "skb01"}, {"skb_pass", "SkbSecret1"}},
         "SkbSecret1"},
        {"insert_customer",
         customer_params(
             {{"m_com", "masked co"}, {"m_pwd", "BoardPw77"}, {"hometax_pwd", "HomeTax55"}}),
         "BoardPw77"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind.toStdString());
        request(c.kind, c.params);
        // last_request keeps the full URL with its param text, but with each secret replaced.
        EXPECT_FALSE(layer->last_request().contains(c.secret));
        EXPECT_TRUE(
            layer->last_request().startsWith(layer->get_data_url().toString() + "?param={"));
        EXPECT_FALSE(QString::fromUtf8(dir.read("txt/param.txt")).contains(c.secret));
    }
    EXPECT_TRUE(layer->last_request().contains("\"m_pwd\":\"****\""));
    EXPECT_TRUE(layer->last_request().contains("\"hometax_pwd\":\"****\""));

    // The answer's hometax_pwd reaches the grid but not the log.
    const auto stored = server.db().query("SELECT MAX(m_num) FROM customer");
    // The newest customer is the one added by the insert_customer case.
    request("select_customer", {{"m_num", QString::fromStdString(stored[0][0].second)}});
    EXPECT_EQ(layer->dgrid.cell(0, "hometax_pwd"), "HomeTax55");

    const QString text = log_text();
    // The lower-case form of the wrong password is also checked, and hometax_pwd from the answer
    // stays out of the log even though it reaches the grid.
    for (const char* secret :
         {"Demo1234", "demo1234", "CarrierPw9", "SkbSecret1", "BoardPw77", "HomeTax55"})
        EXPECT_FALSE(text.contains(secret)) << secret;
    EXPECT_TRUE(text.contains("\"passwd\":\"****\""));
    EXPECT_TRUE(text.contains("\"skb_pass\":\"****\""));
    EXPECT_TRUE(text.contains("\"pw\":\"****\""));
    EXPECT_TRUE(text.contains("\"hometax_pwd\":\"****\""));
}

// The primary customer request is held at the server. A timer fires inside get_data1's wait, runs
// a whole secondary exchange and then releases the primary, and each grid must end with its own
// answer.
TEST_F(RequestLayerTest, OverlappingExchangesKeepTheirOwnAnswers) {
    login(*layer);
    const QString u_num = my_u_num();
    server.hold("customer");
    bool primary_done = false;
    bool secondary_finished_first = false;
    int waiting = 0;
    // A real timer (as the notification count's) fires inside the primary exchange's wait.
    QTimer tick;
    tick.setSingleShot(true);
    tick.setInterval(10);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        // Waits inside the callback until the held primary request has reached the server, so that
        // the secondary exchange truly overlaps it.
        wait_until([&] { return server.held_waiting() == 1; });
        waiting = server.held_waiting();
        layer->clear_param();
        layer->add_param("pKind", "alrim_count");
        layer->add_param("u_num", u_num);
        layer->get_data2(layer->get_data_url(), layer->make_param());
        // primary_done is still false here only if get_data2 completed while get_data1 had not yet
        // returned.
        secondary_finished_first = !primary_done;
        server.release_held();
    });
    tick.start();
    request("customer", {{"offSet", "0"}, {"searchWord", ""}});
    primary_done = true;

    EXPECT_EQ(waiting, 1);
    EXPECT_TRUE(secondary_finished_first);
    // The customer page gives 100 rows with m_num as its first column, untouched by the secondary
    // answer's kind2 columns.
    EXPECT_EQ(layer->dgrid.row_count(), 100);
    EXPECT_EQ(layer->dgrid.column(0).name, "m_num");
    EXPECT_EQ(layer->dgrid2.row_count(), 5);
    EXPECT_EQ(layer->dgrid2.column(0).name, "kind2");
    EXPECT_TRUE(layer->Memo1.isEmpty());
    EXPECT_TRUE(layer->Memo2.isEmpty());
}

// The layer's window must be enabled both after a normal load and after a load that stops on a
// surplus member.
TEST_F(RequestLayerTest, WindowIsEnabledAgainAfterLoading) {
    QWidget window;
    layer->set_window(&window);
    login(*layer);
    EXPECT_TRUE(window.isEnabled());
    server.script_answer("myemp", R"({"return":[{"a":"1"},{"a":"2","b":"3"}]})");
    request("myemp");
    EXPECT_TRUE(window.isEnabled());
}

TEST_F(RequestLayerTest, SettingsPointTheLayerAtTheService) {
    // The service and the client share the fixed scrambler, so the service can write
    // the client's settings and read the passwords it is sent.
    EXPECT_EQ(QString::fromStdString(standin::scramble_fixed("https://127.0.0.1:8443")),
              scramble_fixed("https://127.0.0.1:8443"));

    // The CA file is named relative to the program folder.
    dir.write("certs/ca.pem", QByteArray::fromStdString(server.ca_pem()));
    UserDataProtection protection{dir.path() + "keys", UserDataProtection::Backend::KeyFileOnly};
    Settings store(dir.file("Darvell.ini"), protection);
    store.write_setting(ServiceSettings::kBaseSetting, QString::fromStdString(server.base_url()));
    store.write_setting(ServiceSettings::kCaSetting, "certs/ca.pem");

    // from_settings reads the base URL and the CA path, resolves certs/ca.pem against the program
    // folder and loads one certificate; address() then appends /Darvell/ and the path.
    const ServiceSettings from_store =
        ServiceSettings::from_settings(store, ProgramFolder(dir.path()));
    EXPECT_EQ(from_store.base.toString(), QString::fromStdString(server.base_url()));
    ASSERT_EQ(from_store.trusted_ca.size(), 1);
    EXPECT_EQ(from_store.address(kGetDataPath).toString(),
              QString::fromStdString(server.base_url()) + "/Darvell/get_data.php");
    auto l = make_layer(from_store, clock);
    login(*l);
}
