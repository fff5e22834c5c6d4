// Rows written for the loaders: every cell in the fewest characters that read
// back to the same double, and tables wider than the usual line buffer, whose
// rows the loaders take in a buffer sized from the header.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "engine/table_file.h"
#include "engine/table_row_text.h"
#include "table_test_support.h"

namespace {

using table_test::Catch;
using table_test::ConsoleCapture;
using table_test::EmptySimulator;
using table_test::ScratchDir;

std::string CellText(double value) {
    std::string text;
    table_io::AppendCellText(text, value);
    return text;
}

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(TableRowText, CellsTakeTheFewestCharactersThatReadBack) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0.0, "0"},
        {1.0, "1"},
        {0.25, "0.25"},
        {-0.0, "-0"},
        {1.0 / 3.0, "0.3333333333333333"},
        {0.1 + 0.2, "0.30000000000000004"},
        {0.0123 / 3.0, "0.0041"},
        {0.0041 * 3.0, "0.012300000000000002"},
        {1e-5, "1e-05"},
        {std::numeric_limits<double>::denorm_min(), "5e-324"},
        {2.2250738585072009e-308, "2.225073858507201e-308"},
        {kNoData, "."},
        {std::numeric_limits<double>::infinity(), "inf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CellText(c.value), c.text);
        EXPECT_TRUE(SameBits(table_io::CellValue(c.text), c.value));
    }
    // Any double at all, as the bits come: the text is short and reads back.
    std::mt19937_64 bits(20240611);
    for (int trial = 0; trial < 20000; ++trial) {
        std::uint64_t word = bits();
        double value;
        std::memcpy(&value, &word, sizeof value);
        if (value != value || value == kNoData) continue;
        const std::string text = CellText(value);
        ASSERT_LE(text.size(), 24u) << text;
        ASSERT_TRUE(SameBits(table_io::CellValue(text.c_str()), value)) << text;
    }
}

TEST(TableRowText, RowsJoinCodesAndCellsOfAColumnMajorMatrix) {
    // Two rows; element k of row i is at [i + k * 2].
    const int codes[] = {0, 1, 12, 13};
    const double cells[] = {kNoData, 0.5, 0.25, 1.0};
    std::string first, second;
    table_io::AppendTableRow(first, codes, 2, cells, 2, 2);
    table_io::AppendTableRow(second, codes + 1, 2, cells + 1, 2, 2);
    EXPECT_EQ(first, "0,12,.,0.25");
    EXPECT_EQ(second, "1,13,0.5,1");
}

// A CSV initiation table of `cohorts` single birth years from 1800, ages 10 and
// 11, whose cells are k / 3 scaled into [0, 1]: texts of 16 to 22 characters.
struct WideTable {
    std::string text;
    std::vector<double> cells;  // row by row, cohort innermost
};

WideTable WideInitiation(int cohorts) {
    WideTable table;
    table.text = "SEX,AGE";
    for (int c = 0; c < cohorts; ++c) table.text += "," + std::to_string(1800 + c);
    table.text += "\n";
    for (int age = 10; age <= 11; ++age) {
        std::vector<double> row;
        for (int c = 0; c < cohorts; ++c) row.push_back((age * cohorts + c) / 3.0 / 4096.0);
        const int codes[] = {0, age};
        table_io::AppendTableRow(table.text, codes, 2, row.data(), cohorts, 1);
        table.text += "\n";
        table.cells.insert(table.cells.end(), row.begin(), row.end());
    }
    return table;
}

TEST(TableRowText, WideRowsLoadInABufferSizedFromTheHeader) {
    ConsoleCapture console;
    ScratchDir dir;
    const int cohorts = 250;
    const WideTable table = WideInitiation(cohorts);
    ASSERT_GT(table.text.find('\n', table.text.find('\n') + 1) - table.text.find('\n'), 3000u);
    std::string path = dir.Write("wide.csv", table.text);
    auto sim = EmptySimulator();
    ASSERT_FALSE(Catch([&] { sim->LoadProbabilityData(path.c_str(), INITIATION_DATA); }).thrown);
    ASSERT_EQ(sim->gwNumCohorts, cohorts);
    for (int age = 10; age <= 11; ++age) {
        for (int c = 0; c < cohorts; ++c) {
            const double stored = sim->gdInitProbs[c * sim->giInitCohortStride + age - 10];
            ASSERT_TRUE(SameBits(stored, table.cells[(age - 10) * cohorts + c])) << age << " " << c;
        }
    }

    // The same cells in the legacy layout: the dimensions line sizes the buffer.
    std::string legacy = "2\n1,1," + std::to_string(cohorts) + ",10,11\nx,x,x";
    for (int c = 0; c < cohorts; ++c) {
        legacy += "," + std::to_string(1800 + c) + "-" + std::to_string(1800 + c);
    }
    legacy += "\n";
    for (int age = 10; age <= 11; ++age) {
        const int codes[] = {0, 0, age};
        table_io::AppendTableRow(legacy, codes, 3, &table.cells[(age - 10) * cohorts], cohorts, 1);
        legacy += "\n";
    }
    path = dir.Write("wide.txt", legacy);
    auto fromLegacy = EmptySimulator();
    ASSERT_FALSE(
        Catch([&] { fromLegacy->LoadProbabilityData(path.c_str(), INITIATION_DATA); }).thrown);
    EXPECT_EQ(std::vector<double>(fromLegacy->gdInitProbs, fromLegacy->gdInitProbs + 2 * cohorts),
              std::vector<double>(sim->gdInitProbs, sim->gdInitProbs + 2 * cohorts));

    // A CPD table of many categories, with rows as long.
    std::string cpd = "SEX,START_YOB,END_YOB,AGE";
    const int categories = 200;
    for (int j = 1; j <= categories; ++j) cpd += ",CAT" + std::to_string(j);
    cpd += "\n";
    std::vector<double> values;
    for (int j = 0; j < categories; ++j) values.push_back((j + 1) / 3.0 / categories);
    for (int age = 10; age <= 11; ++age) {
        for (int c = 0; c < cohorts; ++c) {
            const int codes[] = {0, 1800 + c, 1800 + c, age};
            table_io::AppendTableRow(cpd, codes, 4, values.data(), categories, 1);
            cpd += "\n";
        }
    }
    path = dir.Write("wide_cpd.csv", cpd);
    ASSERT_FALSE(Catch([&] { sim->LoadCPDFile(path.c_str()); }).thrown);
    EXPECT_EQ(sim->gwNumIntensityGrps, categories);
    EXPECT_EQ(std::vector<double>(sim->gdCPDProbs, sim->gdCPDProbs + categories), values);
}

// The buffer grows with the header, and only with it: a row longer than what its
// table's fields need is still refused, naming the buffer it had.
TEST(TableRowText, RowsLongerThanTheirFieldsNeedAreStillRefused) {
    ConsoleCapture console;
    ScratchDir dir;
    const struct {
        int cohorts;
        int limit;
    } cases[] = {{1, 2999}, {90, 2999}, {250, (2 + 250) * table_io::kFieldRoom + 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cohorts);
        EXPECT_EQ(table_io::DataLineBuffer(2 + c.cohorts) - 1, c.limit);
        std::string text = WideInitiation(c.cohorts).text;
        text += "0,12," + std::string(static_cast<std::size_t>(c.limit), '0') + "\n";
        const std::string path = dir.Write("too_long.csv", text);
        auto sim = EmptySimulator();
        EXPECT_EQ(Catch([&] { sim->LoadProbabilityData(path.c_str(), INITIATION_DATA); }).message,
                  "Line 4 of file " + path + " is longer than the " + std::to_string(c.limit) +
                      " characters a line may hold.");
    }
}

}  // namespace
