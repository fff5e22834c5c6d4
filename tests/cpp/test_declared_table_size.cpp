// A table whose dimensions ask for far more cells than its file could fill is
// refused before anything is allocated for it, in every loader.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/table_file.h"
#include "table_test_support.h"

namespace {

using table_test::Catch;
using table_test::ConsoleCapture;
using table_test::EmptySimulator;
using table_test::ScratchDir;
using table_test::Thrown;
using table_test::WithTinyInitiation;

enum class Loader { kInitiation, kMortality, kCPD, kIntensity };

Thrown Load(Loader loader, const std::string& path) {
    auto sim = loader == Loader::kInitiation ? EmptySimulator() : WithTinyInitiation();
    return Catch([&] {
        switch (loader) {
            case Loader::kInitiation:
                sim->LoadProbabilityData(path.c_str(), INITIATION_DATA);
                break;
            case Loader::kMortality:
                sim->LoadMortalityFile(path.c_str());
                break;
            case Loader::kCPD:
                sim->LoadCPDFile(path.c_str());
                break;
            case Loader::kIntensity:
                sim->LoadCPDIntensityProbs(path.c_str());
                break;
        }
    });
}

// A legacy mortality file whose dimensions line names birth years from `minYear`
// and ages 0-299, padded with free text to exactly `bytes` bytes.
std::string MortalityOfSize(int minYear, std::size_t bytes) {
    const std::string dimensions = "\nx,x," + std::to_string(minYear) + ",2100,0,299\n";
    return "3\n" + std::string(bytes - 2 - dimensions.size(), 'f') + dimensions;
}

TEST(DeclaredTableSize, TablesFarLargerThanTheirFileAreRefusedBeforeAllocating) {
    // Tiny initiation tables: one race, two sexes, two cohorts.
    const long long kBoundaryCells = 2LL * (2301 - 1000) * 300 * 6;     // 4683600
    const std::size_t kBoundaryBytes = (kBoundaryCells + 1023) / 1024;  // 4574
    const struct {
        const char* name;
        Loader loader;
        std::string content;
        long long cells;  // 0: loads
    } cases[] = {
        // Birth years -32768..2300 by ages 0-300: a gigabyte from 31 bytes.
        {"mortality.txt", Loader::kMortality, "3\nfree text\nx,x,-32768,2100,0,300\n",
         2LL * (2301 + 32768) * 301 * 6},
        {"mortality.csv", Loader::kMortality,
         "SEX,YOB,AGE,V0,V1,V2,V3,V4,V5\n0,-32768,0,0,0,0,0,0,0\n0,2000,300,0,0,0,0,0,0\n",
         2LL * (2301 + 32768) * 301 * 6},
        {"initiation.txt", Loader::kInitiation, "2\n1,1,32767,0,200\n", 32767LL * 201},
        {"cpd.txt", Loader::kCPD, "2\nx,x,x,0,32767,100\n", 2LL * 2 * 32768 * 100},
        {"intensity.txt", Loader::kIntensity, "2\n1,2,0,3000000,1\n", 2LL * 3000001},
        // The limit: one byte per 1024 cells, above 2^22 cells.
        {"one_byte_short.txt", Loader::kMortality, MortalityOfSize(1000, kBoundaryBytes - 1),
         kBoundaryCells},
        {"just_enough.txt", Loader::kMortality, MortalityOfSize(1000, kBoundaryBytes), 0},
        // Up to 2^22 cells a table may come from any file (birth years up to
        // 2300 always, rows left out).
        {"small_table.txt", Loader::kMortality, "3\nfree text\nx,x,1900,2100,0,100\n", 0},
    };
    ScratchDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ConsoleCapture console;
        const std::string path = dir.Write(c.name, c.content);
        const Thrown t = Load(c.loader, path);
        if (c.cells == 0) {
            EXPECT_FALSE(t.thrown) << t.message;
            continue;
        }
        EXPECT_GT(c.cells, table_io::kCellsAnyFileMayDeclare);
        EXPECT_EQ(t.message, "The dimensions read from file " + path + " would give a table of " +
                                 std::to_string(c.cells) + " cells, far more than its " +
                                 std::to_string(c.content.size()) + " bytes can fill.");
        EXPECT_EQ(t.callPath.substr(0, 6), "Error|");
    }
}

}  // namespace
