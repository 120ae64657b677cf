/*
 * Keeps a flat row-major vector of cells beside the column list, so each cell is at row × column
 * count + column. Adding a column to a filled grid rebuilds the vector, and each cell read or
 * write checks its indices first.
 */
#include "client/core/result_grid.h"

#include <string>

namespace darvell {

void ResultGrid::clear() {
    columns_.clear();
    cells_.clear();
    rows_ = 0;
}

void ResultGrid::add_column(const QString& name, const QString& caption) {
    const std::size_t old_count = columns_.size();
    columns_.push_back({name, caption});
    if (rows_ == 0)
        return;
    // Widen every existing row by one empty cell.
    std::vector<QString> cells(static_cast<std::size_t>(rows_) * columns_.size());
    for (int r = 0; r < rows_; ++r)
        for (std::size_t c = 0; c < old_count; ++c)
            cells[r * columns_.size() + c] = std::move(cells_[r * old_count + c]);
    cells_ = std::move(cells);
}

void ResultGrid::set_row_count(int rows) {
    // A negative count clears the rows; with the columns unchanged, resizing keeps the leading
    // rows and adds empty rows or drops trailing ones.
    rows_ = rows < 0 ? 0 : rows;
    cells_.resize(static_cast<std::size_t>(rows_) * columns_.size());
}

const ResultGrid::Column& ResultGrid::column(int index) const {
    if (index < 0 || index >= column_count())
        throw GridIndexError("Column index out of bounds (" + std::to_string(index) + ")");
    return columns_[static_cast<std::size_t>(index)];
}

int ResultGrid::find_column(const QString& name) const {
    for (std::size_t i = 0; i < columns_.size(); ++i)
        if (columns_[i].name == name)
            return static_cast<int>(i);
    // 0 is also the first column's index, so an absent name reads the first column.
    return 0;
}

void ResultGrid::check(int row, int column) const {
    if (row < 0 || row >= rows_)
        throw GridIndexError("Row index out of bounds (" + std::to_string(row) + ")");
    if (column < 0 || column >= column_count())
        throw GridIndexError("Column index out of bounds (" + std::to_string(column) + ")");
}

QString ResultGrid::cell(int row, int column) const {
    check(row, column);
    return cells_[static_cast<std::size_t>(row) * columns_.size() +
                  static_cast<std::size_t>(column)];
}

QStringList ResultGrid::row(int row) const {
    if (row < 0 || row >= rows_)
        throw GridIndexError("Row index out of bounds (" + std::to_string(row) + ")");
    QStringList out;
    for (std::size_t c = 0; c < columns_.size(); ++c)
        out << cells_[static_cast<std::size_t>(row) * columns_.size() + c];
    return out;
}

void ResultGrid::set_cell(int row, int column, QString text) {
    check(row, column);
    cells_[static_cast<std::size_t>(row) * columns_.size() + static_cast<std::size_t>(column)] =
        std::move(text);
}

} // namespace darvell
