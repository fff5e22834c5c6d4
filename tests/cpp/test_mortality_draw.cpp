/*
 * Draws an age of death over a range of ages and checks the age, the missing-data flag and the
 * number of uniforms used. SetUp builds the tables, a scripted random source and a simulator on
 * both; a test then scripts uniforms, calls Draw and reads missing_ and the counts. A person dies
 * at the first age whose risk is at least the uniform drawn for it. Scripted uniforms are used up
 * in order, and after them comes the default 1.0, which the fixture's own risks never reach.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>

#include "engine/smoking_simulator.h"
#include "output_capture.h"
#include "scripted_rng.h"
#include "table_builder.h"

namespace {

// A simulator on tables with mortality ages 20-99 and risks 0.125 (never) and
// 0.375 (current) at every age, with a person born 1950 who quit at 40.
class MortalityDraw : public ::testing::Test {
  protected:
    void SetUp() override {
        TableShape shape;
        shape.minMortAge = 20;
        tables_ = std::make_unique<TableBuilder>(shape);
        tables_->Quiet().AllMortality(0.125, 0.375);
        rng_ = new ScriptedRNG(1.0);
        sim_ = tables_->Simulator(rng_);
        sim_->gwRace = 1;
        sim_->gwSex = 0;
        sim_->gwYOB = 1950;
        // No run fills in the person here, so the two fields that the former-smoker risk depends
        // on are set by hand.
        sim_->gwCessAge = 40;
        sim_->gdAvgCPD = 20.0;
    }

    // The end age is exclusive. The search writes missing_, which tells whether it ended at a cell
    // without data.
    short Draw(short start, short end, SmokingStatus status) {
        return sim_->GetAgeOfDeathFromMortality(start, end, status, missing_);
    }

    std::unique_ptr<TableBuilder> tables_;
    ScriptedRNG* rng_ = nullptr;
    std::unique_ptr<Smoking_Simulator> sim_;
    // Starts as true, so EXPECT_FALSE shows that the search itself cleared the flag.
    bool missing_ = true;
};

TEST_F(MortalityDraw, AnEmptyRangeDrawsNothing) {
    EXPECT_EQ(Draw(30, 30, NEVER_SMOKER), kNotApplicable);
    EXPECT_EQ(Draw(31, 30, CURRENT_SMOKER), kNotApplicable);
    EXPECT_FALSE(missing_);
    EXPECT_EQ(rng_->Draws().mortality, 0);
}

TEST_F(MortalityDraw, DeathAtTheFirstTestedAge) {
    rng_->Script(ScriptedRNG::kMortality, {0.125});
    EXPECT_EQ(Draw(30, 60, NEVER_SMOKER), 30);
    EXPECT_EQ(rng_->Draws().mortality, 1);
    EXPECT_FALSE(missing_);
}

TEST_F(MortalityDraw, SurvivingTheRangeDrawsOncePerAge) {
    EXPECT_EQ(Draw(30, 60, CURRENT_SMOKER), kNotApplicable);
    // Ages 30 to 59 take one uniform each.
    EXPECT_EQ(rng_->Draws().mortality, 30);
    EXPECT_FALSE(missing_);
}

TEST_F(MortalityDraw, ACellWithoutDataEndsTheRangeAfterItsDraw) {
    tables_->Mortality(33, kNoData, 0.375);
    EXPECT_EQ(Draw(30, 60, NEVER_SMOKER), kNotApplicable);
    EXPECT_TRUE(missing_);
    // Ages 30 to 33: the uniform for 33 is taken before its empty cell ends the search. Looking
    // first would take 3 and shift the later numbers of the stream.
    EXPECT_EQ(rng_->Draws().mortality, 4);
}

TEST_F(MortalityDraw, AnAgeOutsideTheTableReadsAsNoData) {
    EXPECT_EQ(Draw(15, 60, NEVER_SMOKER), kNotApplicable);
    EXPECT_TRUE(missing_);
    EXPECT_EQ(rng_->Draws().mortality, 1);
    rng_->ResetCounts();
    EXPECT_EQ(Draw(95, 110, NEVER_SMOKER), kNotApplicable);
    EXPECT_TRUE(missing_);
    // Ages 95 to 99 are survived, and 100, past the last row, still takes the sixth draw.
    EXPECT_EQ(rng_->Draws().mortality, 6);
}

TEST_F(MortalityDraw, AFormerSmokerStartsAtTheCurrentSmokerRisk) {
    // Zero years since quitting make the exponent 0, so the risk is (0.375 - 0.125) * 1 + 0.125 =
    // 0.375. The next double above it must be survived.
    rng_->Script(ScriptedRNG::kMortality, {0.375});
    EXPECT_EQ(Draw(40, 100, FORMER_SMOKER), 40);
    rng_->Script(ScriptedRNG::kMortality, {std::nextafter(0.375, 1.0)});
    EXPECT_NE(Draw(40, 100, FORMER_SMOKER), 40);
}

// The excess risk decays with the years since quitting; the terms are evaluated
// in one fixed order, so the risk is known to the last bit.
TEST_F(MortalityDraw, AFormerSmokersRiskDecaysBitForBit) {
    const struct {
        double avgCPD;
        short cessAge, age;
    } cases[] = {{20.0, 40, 41}, {20.0, 40, 75}, {3.7, 55, 70}, {57.25, 21, 98}};
    const double n = 0.125, k = 0.375;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.age);
        sim_->gdAvgCPD = c.avgCPD;
        sim_->gwCessAge = c.cessAge;
        double coef = 0.00102 * c.avgCPD;
        coef = coef - 0.1711;
        coef = coef + c.cessAge * 0.00171;
        const double t = std::pow(static_cast<double>(c.age - c.cessAge), 1.08);
        // With 20 a day, quit at 40 and now 41, coef is -0.0823 and t is 1, so m is 0.25 * 0.921 +
        // 0.125, about 0.355.
        const double m = (k - n) * std::exp(t * coef) + n;
        ASSERT_LT(m, k);
        ASSERT_GT(m, n);

        const int survived = c.age - c.cessAge;
        // The 1.0s carry the person through the earlier years, so the uniform m meets the risk
        // exactly at c.age.
        rng_->Script(ScriptedRNG::kMortality, survived, 1.0).Script(ScriptedRNG::kMortality, {m});
        EXPECT_EQ(Draw(c.cessAge, 100, FORMER_SMOKER), c.age);
        // One step above m is survived, and 0.0 then kills a year later, so the risk is not even
        // one bit too high.
        rng_->Script(ScriptedRNG::kMortality, survived, 1.0)
            .Script(ScriptedRNG::kMortality, {std::nextafter(m, 1.0), 0.0});
        EXPECT_EQ(Draw(c.cessAge, 100, FORMER_SMOKER), c.age + 1);
    }
}

// Whatever the risks (equal, zero, subnormal, without data, NaN), the years
// since quitting and the decay, one former-smoker age ends as the risk computed
// in full says: death when it reaches the uniform, no data when negative.
TEST_F(MortalityDraw, AFormerSmokersAgeEndsAsTheFullRiskSays) {
    std::mt19937 gen(7031u);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const double odd[] = {0.0, 1e-310, 0.5, 1.0, kNoData, std::nan("")};
    const short age = 60;
    for (int trial = 0; trial < 2000; ++trial) {
        const double n = unit(gen) < 0.2 ? odd[gen() % 6] : unit(gen) * 0.3;
        const double k = unit(gen) < 0.2 ? (unit(gen) < 0.5 ? n : odd[gen() % 6]) : unit(gen) * 0.3;
        sim_->gwCessAge = static_cast<short>(20 + gen() % 41);
        // Heavy smoking with a late quit gives a growing excess.
        sim_->gdAvgCPD = unit(gen) < 0.1 ? 60.0 + unit(gen) * 40.0 : unit(gen) * 40.0;
        tables_->Mortality(age, n, k);
        double coef = 0.00102 * sim_->gdAvgCPD;
        coef = coef - 0.1711;
        coef = coef + sim_->gwCessAge * 0.00171;
        const double t = std::pow(static_cast<double>(age - sim_->gwCessAge), 1.08);
        const double m = (k - n) * std::exp(t * coef) + n;
        const double bigger = std::max(n, k);
        // The risk, its two neighbours and the larger table value are the places where a shortcut
        // around the full formula would first differ.
        const double probes[] = {unit(gen),
                                 m,
                                 std::nextafter(m, 2.0),
                                 std::nextafter(m, -2.0),
                                 bigger,
                                 std::nextafter(bigger, 2.0),
                                 1.0,
                                 0.0};
        for (const double u : probes) {
            // Written as a negation so that a NaN probe is skipped too, along with those outside 0
            // to 1.
            if (!(u >= 0.0 && u <= 1.0)) continue;
            SCOPED_TRACE(testing::Message() << "n " << n << " k " << k << " u " << u);
            rng_->Script(ScriptedRNG::kMortality, {u});
            const short died = Draw(age, age + 1, FORMER_SMOKER);
            // A NaN risk fails both comparisons: the person lives and no data is reported missing.
            EXPECT_EQ(died, m >= u ? age : kNotApplicable);
            EXPECT_EQ(missing_, !(m >= u) && m < 0);
        }
    }
}

TEST_F(MortalityDraw, AnUnknownStatusIsAnError) {
    ConsoleCapture console;
    try {
        Draw(30, 60, static_cast<SmokingStatus>(7));
        FAIL() << "no exception";
    } catch (const SimException& e) {
        EXPECT_STREQ(e.GetCallPath(), "Error|GetAgeOfDeathFromMortality(short, short, enum, bool)");
        EXPECT_STREQ(e.GetMessage(), "Invalid Smoking Status: 7.\n");
        EXPECT_EQ(e.GetType(), GENERAL_ERROR);
    }
}

}  // namespace
