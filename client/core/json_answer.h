#pragma once
#include "client/core/result_grid.h"

#include <QString>
#include <functional>

namespace darvell {

// How loading one service answer into a grid ended.
struct AnswerLoad {
    enum Outcome {
        Empty,      // shorter than 15 characters or blank: no columns, no rows
        NotJson,    // the caller shows the transfer-error message
        NullReturn, // exactly {"return":null}
        Loaded,     // every element loaded
        Failed,     // stopped inside the rows; `error` says why, rows loaded so far stay
    };
    Outcome outcome = Empty;
    QString error;
};

// Loads `{"return":[{...},...]}` into `grid`: columns from the member order of the
// first element (name = member + `name_suffix`, caption = member), values placed by
// member position, each passed through decode_value with "<br>" turned into a line
// break, trimmed, and square brackets made full-width. `busy` is called with true once
// the text parsed and with false when the load ends.
AnswerLoad load_json_answer(const QString& text, ResultGrid& grid, const QString& name_suffix,
                            const std::function<void(bool)>& busy = {});

} // namespace darvell
