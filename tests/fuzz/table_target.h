// The table-loader targets: the fuzz input takes the place of one table of a
// fixture set, and the tables are loaded through the simulator constructor every
// driver uses (initiation, cessation, CPD, mortality, in that order). When they
// load, a few persons are simulated on them, so that the tables a loader accepts
// are also tables the simulation can use.
#ifndef VELMORA_TESTS_FUZZ_TABLE_TARGET_H
#define VELMORA_TESTS_FUZZ_TABLE_TARGET_H

#include <string>

#include "engine/smoking_simulator.h"
#include "fuzz_support.h"
#include "rng/mersenne_twister_rng.h"

namespace fuzz {

enum class Table { Initiation, Cessation, Cpd, Mortality };
enum class Layout { Csv, Legacy };

// The tiny fixture set of a layout (tests/fixtures/README.md).
struct TablePaths {
    std::string init, cess, cpd, mort;
};

inline TablePaths FixtureTables(Layout layout) {
    if (layout == Layout::Csv) {
        return {Fixture("tiny/smok/initiation.csv"), Fixture("tiny/smok/cessation.csv"),
                Fixture("tiny/smok/cpd.csv"), Fixture("tiny/mort/acm.csv")};
    }
    return {Fixture("tiny_legacy/smok/initiation.txt"), Fixture("tiny_legacy/smok/cessation.txt"),
            Fixture("tiny_legacy/smok/cpd.txt"), Fixture("tiny_legacy/mort/acm.txt")};
}

// Name of the input file: the layout is chosen by the file name.
inline const char* InputName(Layout layout) {
    return layout == Layout::Csv ? "table.csv" : "table.txt";
}

constexpr int kMaxPersons = 64;
// The cigarettes-per-day switch is quadratic in the number of categories by its
// definition: a table of thousands of categories is legal but makes each person
// take seconds, so its persons are not simulated (loading it is still fuzzed).
constexpr int kMaxCategoriesSimulated = 64;

// One person for each race, sex and cohort (the cohort's first and last year),
// at most kMaxPersons. Invalid combinations are input errors, as in a real run.
inline void SimulateSomePersons(Smoking_Simulator& sim) {
    if (sim.gwNumSmokingGrps > kMaxCategoriesSimulated) return;
    MersenneTwisterRNG* rng = new MersenneTwisterRNG();
    sim.setRNGStrategy(rng);
    rng->initialize();
    int persons = 0;
    for (short race = 0; race < sim.gwNumRaces; ++race) {
        for (short sex = 0; sex < sim.gwNumSexes; ++sex) {
            for (short c = 0; c < sim.gwNumCohorts; ++c) {
                for (short year : {sim.gwYOBCohortStartYrs[c], sim.gwYOBCohortEndYrs[c]}) {
                    if (persons++ == kMaxPersons) return;
                    try {
                        sim.RunSimulationSingle(race, sex, year, nullptr);
                    } catch (const SimException&) {
                    }
                }
            }
        }
    }
}

// Loads the fixture tables with `input` in the place of `table`. Engine errors
// are the expected answer to bad tables; anything else escapes and is a finding.
inline void LoadWithInput(const std::string& input, Table table, Layout layout) {
    TablePaths paths = FixtureTables(layout);
    switch (table) {
        case Table::Initiation:
            paths.init = input;
            break;
        case Table::Cessation:
            paths.cess = input;
            break;
        case Table::Cpd:
            paths.cpd = input;
            break;
        case Table::Mortality:
            paths.mort = input;
            break;
    }
    try {
        Smoking_Simulator sim(paths.init.c_str(), paths.cess.c_str(), paths.mort.c_str(),
                              paths.cpd.c_str(), 1, 0);
        SimulateSomePersons(sim);
    } catch (const SimException&) {
    }
}

}  // namespace fuzz

#endif
