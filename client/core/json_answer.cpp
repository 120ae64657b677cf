/*
 * Turns a service answer of the form {"return":[...]} into the columns and rows of a ResultGrid.
 * value_text renders one JSON value as text, cell_text prepares that text for display, and
 * load_json_answer parses the whole answer, takes the columns from the first element and fills
 * each row by member position, reporting how it ended as an AnswerLoad. BusyGuard wraps everything
 * after a successful parse, so the busy callback gets true and then false on every return path,
 * including the failure paths.
 */
#include "client/core/json_answer.h"

#include "client/core/cfunction.h"

#include <nlohmann/json.hpp>
#include <string>

namespace darvell {
namespace {

using Json = nlohmann::ordered_json;

// Strings come out without their JSON quotes, null as the word "null", and numbers, booleans,
// arrays and objects as compact JSON text; for example 12 gives "12" and true gives "true".
QString value_text(const Json& v) {
    switch (v.type()) {
    case Json::value_t::string: {
        const auto& s = v.get_ref<const std::string&>();
        return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
    }
    case Json::value_t::null:
        return QStringLiteral("null");
    default: {
        const std::string s = v.dump();
        return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
    }
    }
}

// decode_value runs first, so the "<br>" replacement sees the decoded text; trimming comes after
// it, so a trailing "<br>" turns into CR LF and is then removed. Square brackets become the
// full-width forms U+FF3B and U+FF3D.
QString cell_text(const Json& v) {
    QString t = decode_value(value_text(v));
    if (t.contains(QLatin1String("<br>")))
        t.replace(QLatin1String("<br>"), QLatin1String("\r\n"));
    t = t.trimmed();
    if (t.contains(QLatin1Char('[')))
        t.replace(QLatin1Char('['), QChar(0xFF3B));
    if (t.contains(QLatin1Char(']')))
        t.replace(QLatin1Char(']'), QChar(0xFF3D));
    return t;
}

// Keeps a reference to the caller's callback, so the callback must outlive the guard; an empty
// std::function is skipped at both ends.
struct BusyGuard {
    const std::function<void(bool)>& busy;
    explicit BusyGuard(const std::function<void(bool)>& b) : busy(b) {
        if (busy)
            busy(true);
    }
    ~BusyGuard() {
        if (busy)
            busy(false);
    }
};

} // namespace

AnswerLoad load_json_answer(const QString& text, ResultGrid& grid, const QString& name_suffix,
                            const std::function<void(bool)>& busy) {
    grid.clear();
    // Texts under 15 characters count as empty without being parsed, so "{\"return\":[]}" (13
    // characters) ends as Empty rather than Loaded, while "{\"return\":null}" (15 characters) goes
    // on to be parsed.
    const QString trimmed = text.size() < 15 ? QString() : text.trimmed();
    if (trimmed.isEmpty())
        return {AnswerLoad::Empty, {}};

    const QByteArray utf8 = trimmed.toUtf8();
    // With exceptions turned off, malformed text gives a discarded value instead of throwing. The
    // ordered_json type keeps members in document order, which the column mapping below depends
    // on.
    Json doc = Json::parse(utf8.constData(), utf8.constData() + utf8.size(), nullptr, false);
    if (doc.is_discarded())
        return {AnswerLoad::NotJson, {}};

    // Busy is signalled only once the text has parsed; the Empty and NotJson outcomes return
    // without calling it.
    BusyGuard guard(busy);
    // This is an exact match on the trimmed text, so a variant such as {"return": null} skips this
    // case, fails the array check and ends as Failed.
    if (trimmed == QLatin1String("{\"return\":null}"))
        return {AnswerLoad::NullReturn, {}};

    const Json* rows = nullptr;
    try {
        // at throws when "return" is missing or when the root is not an object; either way the
        // library's message becomes the Failed error.
        rows = &doc.at("return");
        if (!rows->is_array())
            throw std::runtime_error("\"return\" is not an array");
    } catch (const std::exception& e) {
        return {AnswerLoad::Failed, QString::fromUtf8(e.what())};
    }

    const int count = static_cast<int>(rows->size());
    int loaded = 0;
    try {
        for (const Json& element : *rows) {
            if (!element.is_object())
                throw std::runtime_error("element " + std::to_string(loaded) + " is not an object");
            // Columns come only from the first element; later elements are matched to them by
            // position, not by member name.
            if (loaded == 0) {
                for (auto it = element.begin(); it != element.end(); ++it) {
                    const QString member =
                        QString::fromUtf8(it.key().data(), static_cast<qsizetype>(it.key().size()));
                    // For example, with name_suffix "_c" a member "tel" gives a column named
                    // "tel_c" with the caption "tel".
                    grid.add_column(member + name_suffix, member);
                }
                // Rows are sized once the columns are known (cheaper than widening rows).
                grid.set_row_count(count);
            }
            int i = 0;
            for (auto it = element.begin(); it != element.end(); ++it, ++i) {
                // More members than columns is an error, while fewer members leave the remaining
                // cells of that row untouched.
                if (i >= grid.column_count())
                    throw std::runtime_error("element " + std::to_string(loaded) +
                                             " has more members than the grid has columns");
                grid.set_cell(loaded, i, cell_text(it.value()));
            }
            ++loaded;
        }
    } catch (const std::exception& e) {
        // Rows that loaded completely stay; the failing row and the ones after it go.
        grid.set_row_count(loaded);
        return {AnswerLoad::Failed, QString::fromUtf8(e.what())};
    }
    return {AnswerLoad::Loaded, {}};
}

} // namespace darvell
