#pragma once
#include <QString>
#include <QStringList>
#include <stdexcept>
#include <vector>

namespace darvell {

// Raised when a caller reads a row or column the grid does not have (for example row 0
// of an answer that failed); callers catch it and log "except=|...|".
class GridIndexError : public std::out_of_range {
public:
    using std::out_of_range::out_of_range;
};

// The table a service answer is loaded into: ordered named columns and rows of text
// cells. A cell that was never set reads as empty text.
class ResultGrid {
public:
    struct Column {
        QString name;
        QString caption;
    };

    void clear();
    void add_column(const QString& name, const QString& caption);
    void set_row_count(int rows);

    int row_count() const { return rows_; }
    int column_count() const { return static_cast<int>(columns_.size()); }
    const Column& column(int index) const;
    // Index of the first column named exactly `name`; 0 when there is none.
    int find_column(const QString& name) const;

    QString cell(int row, int column) const;
    QString cell(int row, const QString& column_name) const {
        return cell(row, find_column(column_name));
    }
    QStringList row(int row) const;
    void set_cell(int row, int column, QString text);

private:
    void check(int row, int column) const;

    std::vector<Column> columns_;
    std::vector<QString> cells_; // row-major, rows_ x columns_.size()
    int rows_ = 0;
};

} // namespace darvell
