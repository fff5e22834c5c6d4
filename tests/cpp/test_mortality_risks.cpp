// The packed mortality risks: the searches for the age of death read them in
// place of the table and must draw exactly as from the table itself; the loader
// makes them from the final cells, again on every load.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/mortality_risks.h"
#include "rng/buffered_rng_stream_rng.h"
#include "rng/mersenne_twister_rng.h"
#include "rng/rng_stream_rng.h"
#include "table_builder.h"
#include "table_test_support.h"

namespace {

// Risks of every kind a search meets: ordinary, 0, 1, cells without data, NaN
// (which no loaded table holds, but the comparisons must still agree on), rare
// enough that many searches run long.
double RandomRisk(std::mt19937& gen) {
    switch (gen() % 128) {
        case 0:
            return kNoData;
        case 1:
            return 0.0;
        case 2:
            return 1.0;
        case 3:
            return std::numeric_limits<double>::quiet_NaN();
        default:
            return std::uniform_real_distribution<double>(0.0, 0.03)(gen);
    }
}

std::unique_ptr<TableBuilder> RandomMortalityTables() {
    TableShape shape;
    shape.minMortAge = 5;
    shape.maxMortAge = 90;
    auto builder = std::make_unique<TableBuilder>(shape);
    builder->Quiet().AllInitiation(0.06).AllCessation(0.05);
    std::mt19937 gen(21u);
    for (int year = 1900; year <= 2100; ++year) {
        for (int age = shape.minMortAge; age <= shape.maxMortAge; ++age) {
            builder->Mortality(age, RandomRisk(gen), RandomRisk(gen), year);
        }
    }
    return builder;
}

struct Outcome {
    short death;
    bool missing;
    double nextDraw;  // tells how many draws were taken
};

// Searches over random ranges and statuses, former smokers with quitting ages
// and cigarette averages on both sides of a decaying excess, including ranges
// that start outside the table's ages or before quitting.
std::vector<Outcome> Searches(Smoking_Simulator& sim, RNG_Strategy& rng) {
    std::mt19937 gen(5u);
    std::vector<Outcome> outcomes;
    for (int i = 0; i < 6000; ++i) {
        sim.gwRace = static_cast<short>(gen() % 2);
        sim.gwSex = static_cast<short>(sim.gwRace == 1 ? 0 : gen() % 2);
        sim.gwYOB = static_cast<short>(1900 + gen() % 201);
        sim.gwCessAge = static_cast<short>(gen() % 80);
        sim.gdAvgCPD = (gen() % 2 == 0) ? 20.0 : 200.0;
        const short start = static_cast<short>(gen() % 100);
        const short end = static_cast<short>(start + gen() % 40);
        const auto status = static_cast<SmokingStatus>(gen() % 3);
        bool missing = false;
        const short death = sim.GetAgeOfDeathFromMortality(start, end, status, missing);
        outcomes.push_back({death, missing, rng.getMortalityRand()});
    }
    return outcomes;
}

// The strategies of the two sides of a comparison, which draw the same numbers.
struct Strategies {
    RNG_Strategy* table;
    RNG_Strategy* packed;
};

// Uniforms that may be exactly 0 or 1, one call per draw on both sides.
Strategies MersenneTwisters() {
    auto* table = new MersenneTwisterRNG();
    table->initialize(1u, 2u, 3u, 4u);
    auto* packed = new MersenneTwisterRNG();
    packed->initialize(1u, 2u, 3u, 4u);
    return {table, packed};
}

// The packed side draws from short blocks, so that its searches compare ages
// four at a time and now and then run past a block's end.
Strategies RngStreams() {
    const std::uint32_t seed[6] = {7u, 8u, 9u, 10u, 11u, 12u};
    auto* table = new RngStreamRNG();
    table->initialize(seed);
    auto* wrapped = new RngStreamRNG();
    wrapped->initialize(seed);
    return {table, new BufferedRngStreamRNG(wrapped, 37, true)};
}

void ExpectPackedDrawsAsTable(Strategies strategies) {
    auto builder = RandomMortalityTables();
    auto table = builder->Simulator(strategies.table);
    ASSERT_EQ(table->gdMortRisks, nullptr);
    PackMortalityRisks(*builder->Record());
    auto packed = builder->Simulator(strategies.packed);
    ASSERT_NE(packed->gdMortRisks, nullptr);

    const std::vector<Outcome> fromTable = Searches(*table, *strategies.table);
    const std::vector<Outcome> fromPacked = Searches(*packed, *strategies.packed);
    for (std::size_t i = 0; i < fromTable.size(); ++i) {
        ASSERT_EQ(fromPacked[i].death, fromTable[i].death) << "search " << i;
        ASSERT_EQ(fromPacked[i].missing, fromTable[i].missing) << "search " << i;
        ASSERT_EQ(fromPacked[i].nextDraw, fromTable[i].nextDraw) << "search " << i;
    }

    // Whole persons, checks included.
    std::mt19937 gen(8u);
    for (int person = 0; person < 3000; ++person) {
        const short race = static_cast<short>(gen() % 2);
        const short sex = static_cast<short>(race == 1 ? 0 : gen() % 2);
        const short yob = static_cast<short>(1900 + gen() % 201);
        table->RunSimulationSingle(race, sex, yob, nullptr);
        packed->RunSimulationSingle(race, sex, yob, nullptr);
        ASSERT_EQ(packed->gwInitAge, table->gwInitAge) << "person " << person;
        ASSERT_EQ(packed->gwCessAge, table->gwCessAge) << "person " << person;
        ASSERT_EQ(packed->gwDeathAge, table->gwDeathAge) << "person " << person;
        ASSERT_EQ(std::memcmp(&packed->gdAvgCPD, &table->gdAvgCPD, sizeof(double)), 0);
    }
}

TEST(MortalityRisks, SearchesAndPersonsDrawAsFromTheTableItself) {
    ExpectPackedDrawsAsTable(MersenneTwisters());
    ExpectPackedDrawsAsTable(RngStreams());
}

// Both planes hold the values of every age of the table, each where the
// searches look for it.
void ExpectPackedFromTable(const Smoking_Simulator& sim) {
    ASSERT_NE(sim.gdMortRisks, nullptr);
    const long ages = static_cast<long>(sim.giMortRaceStride) * sim.gwNumRaces / kMortValuesPerRow;
    for (long a = 0; a < ages; ++a) {
        const MortalityRisksAt risks = FindMortalityRisks(sim, a * kMortValuesPerRow);
        ASSERT_EQ(risks.stride, 1);
        ASSERT_EQ(*risks.never, sim.gdMortProbs[a * kMortValuesPerRow + NEVER_SMOKER])
            << "age row " << a;
        ASSERT_EQ(*risks.current, sim.gdMortProbs[a * kMortValuesPerRow + CURRENT_SMOKER])
            << "age row " << a;
    }
}

TEST(MortalityRisks, EveryLoadPacksTheCellsItRead) {
    table_test::ConsoleCapture console;
    table_test::ScratchDir dir;
    auto sim = table_test::WithTinyInitiation();
    sim->LoadMortalityFile(table_test::FixtureSet("tiny").mort.c_str());
    ExpectPackedFromTable(*sim);

    // A second load of other values packs those.
    const std::string other = dir.Write(
        "other.csv",
        "SEX,YOB,AGE,V0,V1,V2,V3,V4,V5\n0,1950,0,0.25,0.5,0,0,0,0\n0,1950,1,0,0,0,0,0,0\n");
    sim->LoadMortalityFile(other.c_str());
    ExpectPackedFromTable(*sim);
    EXPECT_EQ(*FindMortalityRisks(*sim, 0).never, 0.25);
    EXPECT_EQ(*FindMortalityRisks(*sim, 0).current, 0.5);
}

}  // namespace
