// The customer list of a 20,000-customer office from the stand-in: the whole list into
// the phone book and the customer view (and scrolled through), and one 100-row page,
// against the bare grid load of the same whole-list answer.
#include <QWidget>

#include "client/core/activity_log.h"
#include "client/core/http_exception_reporter.h"
#include "client/core/request_layer.h"
#include "client/views/customer_rows.h"
#include "client/views/customer_tab.h"
#include "client/views/row_list.h"
#include "client/views/view_context.h"
#include "client/views/view_operations.h"
#include "client/views/view_session.h"
#include "client/views/working_panel.h"
#include "platform/clock.h"
#include "platform/launcher.h"
#include "platform/widgets/dialogs.h"
#include "standin/office/office_server.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QSslCertificate>
#include <QTemporaryDir>
#include <cstdio>

using namespace darvell;

namespace {

// Runs f the given number of rounds and returns the fastest in milliseconds, taken from the
// nanosecond count.
template <typename F> double best_ms(F&& f, int rounds = 3) {
    double best = 1e12;
    for (int r = 0; r < rounds; ++r) {
        QElapsedTimer t;
        t.start();
        f();
        best = std::min(best, t.nsecsElapsed() / 1e6);
    }
    return best;
}

} // namespace

int main(int argc, char** argv) {
    // Without a platform chosen, Qt renders offscreen, so the benchmark runs with no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    constexpr int kCustomers = 20000;

    // The temporary folder stands for the program folder; ActivityLog writes its day files under
    // its log folder.
    QTemporaryDir dir;
    QDir().mkpath(dir.path() + QStringLiteral("/log"));
    QDir().mkpath(dir.path() + QStringLiteral("/txt"));
    // The served office is generated with kCustomers customers for the "large" user signed in
    // below.
    standin::OfficeServerOptions options;
    options.large_customers = kCustomers;
    standin::OfficeServer server(options);
    server.start();
    ServiceSettings service;
    service.base = QUrl(QString::fromStdString(server.base_url()));
    // The request layer trusts only the server's own CA, so HTTPS to the loopback server verifies.
    service.trusted_ca = QSslCertificate::fromData(QByteArray::fromStdString(server.ca_pem()));
    // Sixty seconds leaves time for the whole 20,000-row answer.
    service.primary_timeout_ms = 60000;
    SystemClock clock;
    HttpExceptionReporter reporter(service.base, service.trusted_ca, 5000);
    ActivityLog log(ProgramFolder(dir.path()), clock, reporter);
    FixedSessionFields fields;
    fields.user_id = QStringLiteral("large");
    fields.tel_no = QStringLiteral("0299990001");
    ScriptedDialogs dialogs;
    RequestLayer requests(service, fields, log, dialogs, clock, ProgramFolder(dir.path()));
    // Each request starts from empty parameters, puts pKind first and the extra pairs after it,
    // and leaves the answer in requests.dgrid.
    auto ask = [&](const QString& kind, const QString& path,
                   const QList<QPair<QString, QString>>& params) {
        requests.clear_param();
        requests.add_param(QStringLiteral("pKind"), kind);
        for (const auto& [name, value] : params)
            requests.add_param(name, value);
        requests.get_data1(requests.address(path), requests.make_param());
    };
    ask(QStringLiteral("login"), QString::fromLatin1(kLoginPath),
        {{QStringLiteral("passwd"), QStringLiteral("large1234")}});
    // A good login answers one row whose first cell is "1"; its second cell is the office id used
    // by later requests.
    if (requests.dgrid.row_count() != 1 || requests.dgrid.cell(0, 0) != QLatin1String("1")) {
        std::fprintf(stderr, "login to the large office failed\n");
        return 1;
    }
    fields.off_id = requests.dgrid.cell(0, 1);
    // The myname answer fills the view session: name from column 0, number from column 2 and the
    // customer total from column 3.
    ask(QStringLiteral("myname"), QString::fromLatin1(kGetDataPath), {});
    FixedViewSession session;
    session.offId = fields.off_id;
    session.uName = requests.dgrid.cell(0, 0);
    session.uNum = requests.dgrid.cell(0, 2);
    session.total = requests.dgrid.cell(0, 3).toInt();

    ViewOperations operations;
    RecordingLauncher launcher;
    Pictures pictures{ProgramFolder(QCoreApplication::applicationDirPath() + QLatin1Char('/'))};
    WorkingPanel panel(ViewContext{requests, session, operations, log, dialogs, clock, launcher,
                                   ProgramFolder(dir.path()), pictures});
    panel.resize(400, 640);
    // The panel is shown so that the repaints in the scroll loop below actually paint.
    panel.show();
    CustomerTab& tab = panel.customers();

    // Baseline: the same whole-list request loaded into the grid, nothing more.
    const double load_ms = best_ms([&] {
        // Only the request and the grid load are timed here, the base that whole_ms is divided by.
        ask(QStringLiteral("customer"), QString::fromLatin1(kGetDataPath),
            {{QStringLiteral("total_mod"), QStringLiteral("total")}});
    });
    if (requests.dgrid.row_count() != kCustomers) {
        std::fprintf(stderr, "whole list has %d rows\n", requests.dgrid.row_count());
        return 1;
    }

    int widgets_after_scroll = 0;
    const double whole_ms = best_ms([&] {
        // Each round starts from an empty view so every round builds all 20,000 rows again.
        tab.remove_customer_rows();
        tab.list().get_customer_data_total(false);
        tab.rows().append(tab.list().rows_from_grid());
        tab.box().set_rs();
        // Scroll through the whole list page by page, painting each view.
        QListView* view = tab.box().view();
        // The step is 25 viewport heights: with a 600-pixel viewport each repaint is 15,000 pixels
        // further down. The max keeps a zero-height viewport from making the loop endless.
        const int step = std::max(1, view->viewport()->height());
        for (int y = 0; y <= tab.box().scroll_maximum(); y += step * 25) {
            tab.box().set_scroll_position(y);
            view->viewport()->repaint();
        }
        // The child widgets left in the viewport after scrolling are printed, showing how many
        // widgets the view keeps.
        widgets_after_scroll = static_cast<int>(view->viewport()->findChildren<QWidget*>().size());
    });
    // Both the phone book grid and the customer view must hold every customer, or the timings are
    // not comparable.
    if (tab.list().StringGrid1.size() != kCustomers || tab.rows().customer_count() != kCustomers) {
        std::fprintf(stderr, "phone book %lld rows, view %d rows\n",
                     static_cast<long long>(tab.list().StringGrid1.size()),
                     tab.rows().customer_count());
        return 1;
    }

    const double page_ms = best_ms([&] {
        tab.remove_customer_rows();
        // With append off, relocating and making rows builds a single page, which must hold
        // CustomerList::kPage rows.
        tab.list().append = false;
        tab.relocate_customer_data();
        tab.make_customer_rows();
    });
    if (tab.rows().customer_count() != CustomerList::kPage) {
        std::fprintf(stderr, "page has %d rows\n", tab.rows().customer_count());
        return 1;
    }

    std::printf("rows=%d load_ms=%.1f widgets_in_view=%d\n", kCustomers, load_ms,
                widgets_after_scroll);
    // ratio_vs_load is whole_ms over load_ms, the cost of the views on top of the bare grid load.
    std::printf("customers whole_ms=%.1f page_ms=%.1f ratio_vs_load=%.2f\n", whole_ms, page_ms,
                whole_ms / load_ms);
    return 0;
}
