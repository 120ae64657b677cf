/*
 * Checks ActivityLog with a clock fixed at 2024-04-10 14:05:09, a reporter that records instead of
 * sending, and a context with fixed user, phone and last request. The tests cover the entry format
 * in the daily log and record files, which entries get reported, deletion by age, and concurrent
 * writes. The last two tests point HttpExceptionReporter at a local TCP server and at an
 * unreachable port.
 */
#include "client/core/activity_log.h"
#include "client/core/http_exception_reporter.h"
#include "platform/cp949.h"
#include "temp_folder.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <gtest/gtest.h>
#include <thread>

using namespace darvell;

namespace {

// Keeps every report in memory so tests can count and inspect them.
class RecordingReporter : public ExceptionReporter {
public:
    void send(const ExceptionReport& r) override { reports.push_back(r); }
    std::vector<ExceptionReport> reports;
};

// id and buffer are public so a test can change the user id and the secondary answer buffer; phone
// and last request are fixed.
class FixedContext : public LogContext {
public:
    QString user_id() const override { return id; }
    QString phone() const override { return QStringLiteral("0212345678"); }
    QString last_request() const override { return QStringLiteral("param={\"a\":\"1\"}&x=2"); }
    QString secondary_answer_buffer() const override { return buffer; }
    QString id = QStringLiteral("tax01");
    QString buffer;
};

class ActivityLogTest : public ::testing::Test {
protected:
    // The log folder is made before any write, because entries are lost when it is missing.
    ActivityLogTest() { QDir().mkpath(dir.path() + "log"); }
    darvell::testing::TempFolder dir;
    ManualClock clock{QDateTime(QDate(2024, 4, 10), QTime(14, 5, 9))};
    RecordingReporter reporter;
    ActivityLog log{ProgramFolder(dir.path()), clock, reporter};
};

} // namespace

// A state starting with except=| goes to the daily file as date, time, form_function_state, CRLF
// and a blank line, and is reported once. The request's "&" appears as "|||" in param, and the
// state is percent-escaped in the query.
TEST_F(ActivityLogTest, ExceptEntryIsWrittenAndReported) {
    FixedContext ctx;
    log.set_context(&ctx);
    log.write_log("mainFrm", "get_name", "except=|Access violation|");
    EXPECT_EQ(dir.read("log/log_20240410.txt"),
              QByteArray("20240410 140509 mainFrm_get_name_except=|Access violation|\r\n\r\n"));
    ASSERT_EQ(reporter.reports.size(), 1u);
    const ExceptionReport& r = reporter.reports[0];
    EXPECT_EQ(r.fcname, "get_name");
    EXPECT_EQ(r.param, "param={\"a\":\"1\"}|||x=2");
    EXPECT_TRUE(r.query().contains("&state=except=%7CAccess%20violation%7C&"));
    EXPECT_TRUE(r.query().startsWith("off_id=tax01&telno=0212345678&formname=mainFrm&"));
}

// A plain state is written but not reported, with the context's buffer "[2]" appended directly
// after it. Record entries go to their own record_ file, encoded in code page 949.
TEST_F(ActivityLogTest, PlainEntryIsNotReportedAndCarriesTheSecondaryBuffer) {
    FixedContext ctx;
    ctx.buffer = QStringLiteral("[2]");
    log.set_context(&ctx);
    log.write_log("smsFrm", "send", "complete");
    log.write_record_log("start", QStringLiteral("녹음"));
    EXPECT_TRUE(reporter.reports.empty());
    EXPECT_EQ(dir.read("log/log_20240410.txt"),
              QByteArray("20240410 140509 smsFrm_send_complete[2]\r\n\r\n"));
    EXPECT_EQ(dir.read("log/record_20240410.txt"),
              "20240410 140509 start_" + cp949::encode(QStringLiteral("녹음")) + "\r\n\r\n");
}

// Without the folder no file is created and nothing is thrown.
TEST_F(ActivityLogTest, MissingLogFolderLosesTheEntrySilently) {
    QDir(dir.path() + "log").removeRecursively();
    log.write_log("mainFrm", "x", "complete");
    EXPECT_FALSE(QFile::exists(dir.file("log/log_20240410.txt")));
}

// Counting back from 2024-04-10, 2024-01-12 is 89 days old and stays, while 2024-01-11 is 90 days
// old and is deleted along with the December record file. readme.txt holds no date, so it stays
// but causes one except report, also logged as mainFrm_delete_logs.
TEST_F(ActivityLogTest, DeleteLogsKeepsNinetyDaysAndReportsUnreadableNames) {
    for (const char* name :
         {"log_20240112.txt", "log_20240111.txt", "record_20231201.txt", "readme.txt"})
        dir.write(QStringLiteral("log/") + name, "x");
    log.delete_logs(90);
    EXPECT_TRUE(QFile::exists(dir.file("log/log_20240112.txt")));
    EXPECT_FALSE(QFile::exists(dir.file("log/log_20240111.txt")));
    EXPECT_FALSE(QFile::exists(dir.file("log/record_20231201.txt")));
    EXPECT_TRUE(QFile::exists(dir.file("log/readme.txt")));
    ASSERT_EQ(reporter.reports.size(), 1u);
    EXPECT_EQ(reporter.reports[0].fcname, "delete_logs");
    EXPECT_TRUE(reporter.reports[0].state.startsWith("except=|"));
    EXPECT_TRUE(dir.read("log/log_20240410.txt").contains("mainFrm_delete_logs_except=|"));
}

// 4000 record entries from four threads must all arrive. Each line is counted by its "_entry "
// text, and every thread's last entry must be found complete with its CRLF.
TEST_F(ActivityLogTest, FourThreadsLoseNoEntry) {
    constexpr int kPerThread = 1000;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([this, t] {
            for (int i = 0; i < kPerThread; ++i)
                log.write_record_log(QStringLiteral("t%1").arg(t),
                                     QStringLiteral("entry %1").arg(i));
        });
    for (auto& th : threads)
        th.join();
    const QList<QByteArray> entries = dir.read("log/record_20240410.txt").split('\n');
    int count = 0;
    for (const QByteArray& line : entries)
        count += line.contains("_entry ") ? 1 : 0;
    EXPECT_EQ(count, 4 * kPerThread);
    for (int t = 0; t < 4; ++t)
        EXPECT_TRUE(dir.read("log/record_20240410.txt")
                        .contains(QStringLiteral("t%1_entry 999\r\n").arg(t).toLatin1()));
}

// The server answers only once a full header block has arrived. The Korean off_id must appear as
// code page 949 percent escapes, with "|" and the space in state sent as %7C and %20, and the
// fields in the fixed order shown.
TEST(HttpExceptionReporter, KoreanIdArrivesAsCodePage949Escapes) {
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    QByteArray request_line;
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        QTcpSocket* s = server.nextPendingConnection();
        QObject::connect(s, &QTcpSocket::readyRead, [&request_line, s] {
            request_line += s->readAll();
            if (request_line.contains("\r\n\r\n")) {
                s->write("HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                s->disconnectFromHost();
            }
        });
    });
    HttpExceptionReporter reporter(
        QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(server.serverPort())), {});
    reporter.send({QStringLiteral("세무"), "0212345678", "mainFrm", "except=|x y|", "", "login"});
    // send returns before the request is done; QTRY keeps the event loop running until the header
    // arrives.
    QTRY_VERIFY_WITH_TIMEOUT(request_line.contains("\r\n\r\n"), 5000);
    EXPECT_TRUE(request_line.startsWith(
        "GET /Darvell/write_exception.php?off_id=%BC%BC%B9%AB&telno=0212345678&formname=mainFrm"
        "&state=except=%7Cx%20y%7C&param=&fcname=login HTTP/1.1"))
        << request_line.left(200).toStdString();
}

// Nothing listens on port 1, yet send must return in under 200 ms, so the failed request never
// holds up the caller; the short qWait lets pending events run.
TEST(HttpExceptionReporter, UnreachableServiceNeverBlocksOrRaises) {
    HttpExceptionReporter reporter(QUrl(QStringLiteral("http://127.0.0.1:1/")), {}, 500);
    QElapsedTimer t;
    t.start();
    reporter.send({"a", "b", "c", "except=|d|", "e", "f"});
    EXPECT_LT(t.elapsed(), 200);
    QTest::qWait(50);
}
