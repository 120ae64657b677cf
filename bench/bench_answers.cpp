// Loading a whole-list answer of 20,000 customers into the primary grid, against the
// bare JSON parse of the same text measured in the same run.
#include "client/core/json_answer.h"
#include "client/core/result_grid.h"
#include "standin/office/demo_office.h"
#include "standin/office/office_db.h"
#include "standin/office/office_service.h"

#include <QString>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <nlohmann/json.hpp>

namespace {

// Runs work the given number of times and returns the fastest run in seconds; the 1e30 start is
// replaced by the first run when runs is one or more.
double best_seconds(int runs, const std::function<void()>& work) {
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
    }
    return best;
}

} // namespace

int main() {
    using namespace darvell;
    constexpr int kCustomers = 20000;
    standin::OfficeDb db(":memory:");
    db.create_schema();
    standin::generate_large_office(db, kCustomers);
    standin::OfficeService service(db);
    const std::string answer =
        service.answer("large", {{"pKind", "customer"}, {"total_mod", "total"}});
    // Converted once outside the timed loop, so the load time below leaves out the std::string to
    // QString copy.
    const QString text = QString::fromStdString(answer);

    std::size_t parsed_members = 0;
    const double parse = best_seconds(5, [&] {
        const auto doc = nlohmann::ordered_json::parse(answer);
        // Adding the member count keeps the parsed document in use and lets the check below see
        // that parsing produced members.
        parsed_members += doc["return"].size();
    });

    ResultGrid grid;
    // All five runs load the same text into the same grid, so the row check sees the last load.
    const double load = best_seconds(5, [&] { load_json_answer(text, grid, QString()); });
    if (grid.row_count() != kCustomers || parsed_members == 0) {
        std::fprintf(stderr, "bench_answers: loaded %d rows, expected %d\n", grid.row_count(),
                     kCustomers);
        return 1;
    }
    std::printf("answer bytes=%zu rows=%d columns=%d\n", answer.size(), grid.row_count(),
                grid.column_count());
    std::printf("parse_s=%.4f load_s=%.4f\n", parse, load);
    // ratio_vs_parse is load over parse: a load of 0.30 s against a parse of 0.10 s prints 3.00.
    std::printf("answers rows_per_s=%.0f ratio_vs_parse=%.2f\n", kCustomers / load, load / parse);
    return 0;
}
