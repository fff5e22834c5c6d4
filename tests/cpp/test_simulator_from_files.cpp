// Simulators built from the four table files, and the shared record that loads
// them once: load order, call paths, cleanup on failure, reference counting.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

// AddressSanitizer (gcc's macro, clang's feature test) keeps its own heap, which
// the C library's statistics do not see.
#if defined(__SANITIZE_ADDRESS__)
#define VELMORA_OWN_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELMORA_OWN_HEAP 1
#endif
#endif

#include "rng/mersenne_twister_rng.h"
#include "table_test_support.h"

namespace {

using table_test::Catch;
using table_test::ConsoleCapture;
using table_test::FixtureSet;
using table_test::ScratchDir;
using table_test::TableSet;
using table_test::Thrown;

Thrown Construct(const TableSet& t, short outputType = 1) {
    return Catch([&] {
        Smoking_Simulator sim(t.init.c_str(), t.cess.c_str(), t.mort.c_str(), t.cpd.c_str(),
                              outputType, 0);
    });
}

TEST(SimulatorFromFiles, LoadsAllFourTablesInEveryLayout) {
    for (const TableSet& t :
         {FixtureSet("tiny"), FixtureSet("tiny_race"), table_test::LegacySet()}) {
        SCOPED_TRACE(t.init);
        Smoking_Simulator sim(t.init.c_str(), t.cess.c_str(), t.mort.c_str(), t.cpd.c_str(), 4,
                              1990);
        EXPECT_NE(sim.gdInitProbs, nullptr);
        EXPECT_NE(sim.gdCessProbs, nullptr);
        EXPECT_NE(sim.gdCPDProbs, nullptr);
        EXPECT_NE(sim.gdMortProbs, nullptr);
        EXPECT_EQ(sim.gdIntensityProbs, nullptr);
        EXPECT_EQ(sim.gpRNG, nullptr);
        EXPECT_EQ(sim.giOutputType, 4);
        EXPECT_TRUE(sim.gbImmCessation);
        EXPECT_EQ(sim.gwImmCessYear, 1990);
        EXPECT_EQ(sim.GetMinYearOfBirth(), 1950);
        EXPECT_EQ(sim.GetMaxYearOfBirth(), 1952);
        EXPECT_EQ(sim.gwMinMortYear, 1950);
        EXPECT_EQ(sim.giCPDRowsLoaded, 44);
    }
}

TEST(SimulatorFromFiles, ErrorsNameTheLoaderAndTheConstructor) {
    ConsoleCapture console;
    using table_test::Fixture;
    TableSet t = FixtureSet("tiny");
    TableSet badInit = t, badCess = t, badCPD = t, badMort = t;
    badInit.init = Fixture("bad/init_probability_above_one.csv");
    badCess.cess = Fixture("bad/cess_other_cohorts.csv");
    badCPD.cpd = Fixture("bad/cpd_missing_positive_init.csv");
    badMort.mort = Fixture("bad/mort_invalid_probability.csv");
    EXPECT_EQ(Construct(badInit).callPath, "Error|LoadProbabilityData()|Smoking_Simulator()");
    EXPECT_EQ(Construct(badCess).callPath, "Error|LoadProbabilityData()|Smoking_Simulator()");
    EXPECT_EQ(Construct(badCPD).callPath, "Error|LoadCPDFile()|Smoking_Simulator()");
    Thrown mort = Construct(badMort);
    EXPECT_EQ(mort.callPath, "Error|LoadMortalityFile()|Smoking_Simulator()");
    EXPECT_EQ(mort.message,
              "Invalid Probability: 1.500000 read for Birth Cohort: 1951 - 1951\nRead "
              "from file " +
                  badMort.mort + " at line number 2.\n");
    Thrown type = Construct(t, 5);
    EXPECT_EQ(type.callPath, "SetOutputType(short)|Smoking_Simulator()");
    EXPECT_EQ(type.message, "Invalid Value supplied for Output Type : 5");
    // The creation warning carries the origin call path and the message.
    EXPECT_NE(console.Warnings().find("SimException: Error: Invalid Probability: 1.500000"),
              std::string::npos);
}

// Bytes in use according to glibc's allocator, or -1 where it keeps no such
// statistics (other C libraries, sanitizer builds, whose leak checker covers the
// same ground).
long long AllocatedBytes() {
#if defined(__GLIBC__) && defined(__GLIBC_PREREQ) && !defined(VELMORA_OWN_HEAP)
#if __GLIBC_PREREQ(2, 33)
    return static_cast<long long>(mallinfo2().uordblks);
#endif
#endif
    return -1;
}

TEST(SimulatorFromFiles, AFailedMortalityLoadFreesTheTablesLoadedBefore) {
    // Tables large enough (1000 races x 100 ages, about 0.8 MB each) to show up
    // in the allocator's statistics if they stayed behind.
    ScratchDir dir;
    ConsoleCapture console;
    TableSet t;
    t.init = dir.Write("init.csv", "RACE,SEX,AGE,1950\n999,0,0,0\n999,0,99,0\n");
    t.cess = t.init;
    t.cpd = dir.Write("cpd.csv",
                      "RACE,SEX,START_YOB,END_YOB,AGE,C1\n0,0,1950,1950,0,1\n0,0,1950,1950,99,1\n");
    t.mort = dir.Write("mort.csv",
                       "SEX,YOB,AGE,A,B,C,D,E,F\n0,2299,0,0,0,0,0,0,0\n0,2299,1,0,0,0,0,0,2\n");
    long long before = AllocatedBytes();
    EXPECT_EQ(Construct(t).callPath, "Error|LoadMortalityFile()|Smoking_Simulator()");
    if (before < 0) return;
    EXPECT_LT(AllocatedBytes(), before + 100 * 1024);
    // The same tables with a valid mortality file do hold that much memory.
    t.mort = dir.Write("mort_ok.csv",
                       "SEX,YOB,AGE,A,B,C,D,E,F\n0,2299,0,0,0,0,0,0,0\n0,2299,1,0,0,0,0,0,1\n");
    Smoking_Simulator loaded(t.init.c_str(), t.cess.c_str(), t.mort.c_str(), t.cpd.c_str(), 1, 0);
    EXPECT_GT(AllocatedBytes(), before + 2 * 1000 * 1024);
}

TEST(SimulatorFromFiles, SeededConstructorInstallsAMersenneTwister) {
    TableSet t = FixtureSet("tiny");
    Smoking_Simulator seeded(t.init.c_str(), t.cess.c_str(), t.mort.c_str(), t.cpd.c_str(),
                             1898587603UL, 1468371936UL, 1551308340UL, 1590227640UL, 1, 0);
    Smoking_Simulator plain(t.init.c_str(), t.cess.c_str(), t.mort.c_str(), t.cpd.c_str(), 1, 0);
    auto* reference = new MersenneTwisterRNG();
    reference->initialize();
    plain.setRNGStrategy(reference);
    ASSERT_NE(seeded.gpRNG, nullptr);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(seeded.gpRNG->getInitiationRand(), plain.gpRNG->getInitiationRand());
        EXPECT_EQ(seeded.gpRNG->getCessationRand(), plain.gpRNG->getCessationRand());
        EXPECT_EQ(seeded.gpRNG->getMortalityRand(), plain.gpRNG->getMortalityRand());
        EXPECT_EQ(seeded.gpRNG->getIndividualRand(), plain.gpRNG->getIndividualRand());
    }

    // A failure after the loads frees the strategy along with the tables.
    ConsoleCapture console;
    Thrown type = Catch([&] {
        Smoking_Simulator bad(t.init.c_str(), t.cess.c_str(), t.mort.c_str(), t.cpd.c_str(), 1UL,
                              2UL, 3UL, 4UL, 0, 0);
    });
    EXPECT_EQ(type.callPath, "SetOutputType(short)|Smoking_Simulator()");
}

TEST(CreateSharedData, RecordHoldsTheTablesAndOutlivesItsCreator) {
    TableSet t = FixtureSet("tiny");
    VovazarEvizudadeSharedData* data = Smoking_Simulator::CreateSharedData(
        t.init.c_str(), t.cess.c_str(), t.mort.c_str(), t.cpd.c_str());
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->giRefCount.load(), 1);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(data) % 64, 0u);
    EXPECT_EQ(data->gwNumCohorts, 2);
    EXPECT_EQ(data->gwNumSmokingGrps, 2);
    EXPECT_EQ(data->giCPDRowsLoaded, 44);
    EXPECT_EQ(data->gwMaxMortYear, 2300);
    EXPECT_EQ(data->giMortYearStride, 6 * 31);

    auto sim = std::make_unique<Smoking_Simulator>(data, 1, 0);
    EXPECT_EQ(data->giRefCount.load(), 2);
    data->release();  // the creator is done; the simulator still holds the record
    EXPECT_EQ(sim->gpSharedData->giRefCount.load(), 1);
    EXPECT_EQ(sim->gdInitProbs[2], 1.0);  // sex 0, cohort 0, age 12
    EXPECT_EQ(sim->gwYOBCohortEndYrs[1], 1952);
    sim.reset();  // frees the record (checked by the sanitizer build)

    // Released with no simulator built, the record goes at once.
    Smoking_Simulator::CreateSharedData(t.init.c_str(), t.cess.c_str(), t.mort.c_str(),
                                        t.cpd.c_str())
        ->release();
}

TEST(CreateSharedData, FailuresPropagateAndLeaveNothing) {
    ConsoleCapture console;
    TableSet t = FixtureSet("tiny");
    std::string missing = t.mort + ".missing";
    Thrown thrown = Catch([&] {
        Smoking_Simulator::CreateSharedData(t.init.c_str(), t.cess.c_str(), missing.c_str(),
                                            t.cpd.c_str());
    });
    EXPECT_EQ(thrown.callPath, "Error|LoadMortalityFile()|Smoking_Simulator()");
}

TEST(CreateSharedData, ConcurrentLoadsAreSerialised) {
    TableSet t = FixtureSet("tiny");
    std::vector<std::thread> threads;
    std::vector<int> cohorts(4, 0);
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([&, i] {
            VovazarEvizudadeSharedData* data = Smoking_Simulator::CreateSharedData(
                t.init.c_str(), t.cess.c_str(), t.mort.c_str(), t.cpd.c_str());
            cohorts[i] = data->gwNumCohorts;
            data->release();
        });
    }
    for (std::thread& thread : threads) thread.join();
    platform::DrainPending();
    EXPECT_EQ(cohorts, std::vector<int>(4, 2));
}

}  // namespace
