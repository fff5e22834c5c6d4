// The process-wide limit on the cells of one table: the default, a lowered limit
// (as the fuzz targets set it) applied by every loader, and its restoration.
#include <gtest/gtest.h>

#include <string>

#include "engine/table_file.h"
#include "table_test_support.h"

namespace {

using table_test::Catch;
using table_test::ConsoleCapture;
using table_test::FixtureSet;
using table_test::LegacySet;
using table_test::TableSet;
using table_test::Thrown;

// Restores the default limit whatever the test did.
class TableSizeLimit : public testing::Test {
  protected:
    ~TableSizeLimit() override { table_io::SetMaxTableCells(0); }
};

Thrown LoadAll(const TableSet& t) {
    return Catch([&] {
        Smoking_Simulator sim(t.init.c_str(), t.cess.c_str(), t.mort.c_str(), t.cpd.c_str(), 1, 0);
    });
}

TEST_F(TableSizeLimit, DefaultsToTwoToThe27Cells) {
    EXPECT_EQ(table_io::MaxTableCells(), 1LL << 27);
    EXPECT_EQ(table_io::kDefaultMaxTableCells, 1LL << 27);
}

TEST_F(TableSizeLimit, ALoweredLimitHoldsForEveryLoaderAndLayout) {
    // The tiny tables have 2 x 2 x 11 = 44 initiation and cessation cells, 88 CPD
    // cells and 1 x 2 x 351 x 31 x 6 = 130572 mortality cells.
    struct Case {
        long long limit;
        const char* failingTable;  // nullptr: every table loads
    };
    const Case cases[] = {
        {43, "initiation"},    {44, "cpd"},       {88, "mortality"},
        {130571, "mortality"}, {130572, nullptr},
    };
    for (const TableSet& set : {FixtureSet("tiny"), LegacySet()}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(set.init + " limit " + std::to_string(c.limit));
            ConsoleCapture console;
            table_io::SetMaxTableCells(c.limit);
            EXPECT_EQ(table_io::MaxTableCells(), c.limit);
            Thrown t = LoadAll(set);
            if (c.failingTable == nullptr) {
                EXPECT_FALSE(t.thrown) << t.message;
                continue;
            }
            const std::string& path = std::string(c.failingTable) == "initiation" ? set.init
                                      : std::string(c.failingTable) == "cpd"      ? set.cpd
                                                                                  : set.mort;
            EXPECT_EQ(t.message, "The dimensions read from file " + path +
                                     " would give a table of more than " + std::to_string(c.limit) +
                                     " cells.");
        }
    }
}

TEST_F(TableSizeLimit, ValuesBelowOneRestoreTheDefault) {
    for (long long reset : {0LL, -5LL}) {
        table_io::SetMaxTableCells(10);
        table_io::SetMaxTableCells(reset);
        EXPECT_EQ(table_io::MaxTableCells(), table_io::kDefaultMaxTableCells);
    }
}

}  // namespace
