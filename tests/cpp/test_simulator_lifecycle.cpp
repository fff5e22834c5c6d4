/*
 * Tests of how a simulator shares, owns and validates its state. Simulators built on one record
 * each add a reference to its count and drop it when destroyed, so the record outlives its creator
 * for as long as a simulator still holds it. A random number strategy passed in as a raw pointer
 * belongs to the simulator, which destroys it on replacement or at its own end. The remaining
 * tests set fields or call setters directly and check the stored values, the exception texts and
 * the number of draws taken.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/smoking_simulator.h"
#include "output_capture.h"
#include "scripted_rng.h"
#include "table_builder.h"

namespace {

// A record with no tables at all: what a simulator holds before anything loads.
VovazarEvizudadeSharedData* EmptyRecord() {
    auto* record = new VovazarEvizudadeSharedData();
    // The count starts at one for the caller, who must release that reference once a simulator has
    // taken its own.
    record->giRefCount.store(1);
    return record;
}

TEST(SharedRecord, SimulatorsHoldItUntilTheLastOneGoesAway) {
    TableBuilder tables;
    tables.Quiet();
    VovazarEvizudadeSharedData* record = tables.Record();
    auto first = tables.Simulator(new ScriptedRNG());
    // One reference is the builder's and one is the simulator's; the second simulator below makes
    // it three until its scope ends.
    EXPECT_EQ(record->giRefCount.load(), 2);
    {
        auto second = tables.Simulator(new ScriptedRNG());
        EXPECT_EQ(record->giRefCount.load(), 3);
        EXPECT_EQ(second->gdInitProbs, record->gdInitProbs);
        EXPECT_FALSE(second->gbOwnsTables);
    }
    EXPECT_EQ(record->giRefCount.load(), 2);

    tables.Release();  // the creator lets go; the simulator still reads the tables
    // Reading the count through the raw pointer is still valid here because the first simulator's
    // reference keeps the record alive.
    EXPECT_EQ(record->giRefCount.load(), 1);
    first->RunSimulationSingle(0, 0, 1950, nullptr);
    EXPECT_EQ(first->gwDeathAge, kNotApplicable);
    first.reset();  // frees the record (checked by the sanitizer and valgrind runs)
}

TEST(SharedRecord, FailedConstructionGivesItsReferenceBack) {
    ConsoleCapture console;
    TableBuilder tables;
    try {
        // The constructor throws, so the destructor of sim never runs; the reference must be given
        // back on the way out, or the count checked below would stay at 2.
        Smoking_Simulator sim(tables.Record(), 5, 0);
        FAIL() << "no exception";
    } catch (const SimException& e) {
        // The call path lists the innermost function first, with each caller appended after a bar.
        EXPECT_STREQ(e.GetCallPath(),
                     "SetOutputType(short)|Smoking_Simulator(SharedData*, short, short)");
        EXPECT_STREQ(e.GetMessage(), "Invalid Value supplied for Output Type : 5");
    }
    EXPECT_EQ(tables.Record()->giRefCount.load(), 1);

    try {
        Smoking_Simulator sim(nullptr, 1, 0);
        FAIL() << "no exception";
    } catch (const SimException& e) {
        EXPECT_STREQ(e.GetCallPath(), "Error|Smoking_Simulator(SharedData*, short, short)");
    }
}

TEST(Simulator, InstallingAStrategyDestroysThePreviousOneOnce) {
    TableBuilder tables;
    int firstGone = 0, secondGone = 0;
    auto* first = new ScriptedRNG();
    first->CountDestruction(&firstGone);
    auto sim = tables.Simulator(first);
    // Destroying the old strategy without comparing pointers would leave the simulator holding a
    // deleted object.
    sim->setRNGStrategy(first);  // the current one again: kept
    EXPECT_EQ(firstGone, 0);
    auto* second = new ScriptedRNG();
    second->CountDestruction(&secondGone);
    sim->setRNGStrategy(second);
    EXPECT_EQ(firstGone, 1);
    sim.reset();
    // Still one: the simulator's end destroys only the strategy it currently holds.
    EXPECT_EQ(firstGone, 1);
    EXPECT_EQ(secondGone, 1);
}

TEST(Simulator, ImmediateCessationYearSwitchesItOnUnlessZero) {
    struct Case {
        short year;
        bool on;
    } cases[] = {{0, false}, {1850, true}, {1990, true}, {2500, true}};
    TableBuilder tables;
    for (const Case& c : cases) {
        Smoking_Simulator sim(tables.Record(), 1, c.year);
        EXPECT_EQ(sim.gbImmCessation, c.on) << c.year;
        if (c.on) {
            EXPECT_EQ(sim.gwImmCessYear, c.year);
        }
    }
}

TEST(Simulator, OutputTypeAcceptsOneToFour) {
    ConsoleCapture console;
    TableBuilder tables;
    Smoking_Simulator sim(tables.Record(), 1, 0);
    for (short type : {1, 2, 3, 4}) {
        sim.SetOutputType(type);
        EXPECT_EQ(sim.giOutputType, type);
    }
    for (short type : {0, 5, -1}) {
        try {
            sim.SetOutputType(type);
            FAIL() << type;
        } catch (const SimException& e) {
            EXPECT_STREQ(e.GetCallPath(), "SetOutputType(short)");
            EXPECT_EQ(std::string(e.GetMessage()),
                      "Invalid Value supplied for Output Type : " + std::to_string(type));
        }
    }
    // The three refused values leave the last accepted one, 4, in place.
    EXPECT_EQ(sim.giOutputType, 4);
}

TEST(Simulator, YearOfBirthBoundsNeedCohorts) {
    ConsoleCapture console;
    Smoking_Simulator empty(EmptyRecord(), 1, 0);
    // The count goes from 2 to 1, so the destructor of the simulator frees the record.
    empty.gpSharedData->release();  // the simulator now holds the only reference
    try {
        empty.GetMinYearOfBirth();
        FAIL();
    } catch (const SimException& e) {
        EXPECT_STREQ(e.GetCallPath(), "GetMinYearOfBirth()");
        EXPECT_STREQ(e.GetMessage(),
                     "Call to start year of birth cohort values (gwYOBCohortStartYrs) prior to "
                     "initialization.");
    }
    try {
        empty.GetMaxYearOfBirth();
        FAIL();
    } catch (const SimException& e) {
        EXPECT_STREQ(e.GetCallPath(), "GetMaxYearOfBirth()");
        EXPECT_STREQ(e.GetMessage(),
                     "Call to end year of birth cohort values (gwYOBCohortEndYrs) prior to "
                     "initialization.");
    }

    TableShape shape;
    shape.cohorts = {{1890, 1899}, {1900, 1949}, {1950, 2010}};
    TableBuilder tables(shape);
    Smoking_Simulator sim(tables.Record(), 1, 0);
    // The bounds are the start of the first cohort and the end of the last one.
    EXPECT_EQ(sim.GetMinYearOfBirth(), 1890);
    EXPECT_EQ(sim.GetMaxYearOfBirth(), 2010);
}

TEST(Simulator, OversamplingDrawsTwentyAfterANeverSmokerAndNineteenAfterASmoker) {
    TableBuilder tables;
    // The simulator owns the strategy, so this pointer may be used only while sim exists.
    auto* rng = new ScriptedRNG();
    auto sim = tables.Simulator(rng);
    sim->gwInitAge = kNotApplicable;
    sim->OversamplePRNGs();
    EXPECT_EQ(rng->Draws().individual, 20);
    sim->gwInitAge = 15;
    sim->OversamplePRNGs();
    // Draw counts accumulate over both calls: 20 for the never smoker plus 19 for the smoker.
    EXPECT_EQ(rng->Draws().individual, 39);
    EXPECT_EQ(rng->Draws().initiation + rng->Draws().mortality, 0);
}

}  // namespace
