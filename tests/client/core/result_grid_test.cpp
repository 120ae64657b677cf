#include "client/core/result_grid.h"

#include <gtest/gtest.h>

using namespace darvell;

TEST(ResultGrid, ReadsByNameAndPositionAndRefusesMissingCells) {
    ResultGrid grid;
    EXPECT_THROW(grid.cell(0, 0), GridIndexError);
    grid.add_column("result", "result");
    grid.set_row_count(2);
    grid.set_cell(0, 0, "complete");
    EXPECT_EQ(grid.cell(1, 0), ""); // never set
    grid.add_column("rvalue", "rvalue");
    grid.set_cell(1, 1, "dup");
    EXPECT_EQ(grid.cell(0, "result"), "complete"); // earlier cells survive a new column
    EXPECT_EQ(grid.row(1), QStringList({"", "dup"}));
    EXPECT_EQ(grid.find_column("rvalue"), 1);
    EXPECT_EQ(grid.find_column("RVALUE"), 0);       // exact names only
    EXPECT_EQ(grid.cell(0, "nothing"), "complete"); // an unknown name reads the first column
    EXPECT_THROW(grid.cell(2, 0), GridIndexError);
    EXPECT_THROW(grid.cell(0, 2), GridIndexError);
    grid.clear();
    EXPECT_EQ(grid.row_count(), 0);
    EXPECT_EQ(grid.column_count(), 0);
}
