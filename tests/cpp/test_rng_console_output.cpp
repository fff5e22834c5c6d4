// What the generators and strategies print to the console output.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/console.h"
#include "rng/buffered_rng_stream_rng.h"
#include "rng/mersenne_twister_rng.h"
#include "rng/rng_stream.h"
#include "rng/rng_stream_rng.h"

namespace {

std::string gCaptured;

void CaptureWrite(platform::Stream stream, const char* text, std::size_t length) {
    // Ordinary output carries no tag, which keeps the long expected texts readable, while anything
    // sent to the error stream would stand out and break the comparison.
    gCaptured += stream == platform::Stream::Out ? "" : "[err]";
    gCaptured.append(text, length);
}
void CaptureFlush(platform::Stream stream) {
    gCaptured += stream == platform::Stream::Out ? "[flush]" : "[err flush]";
}
void CaptureWarn(const char* text) { gCaptured += std::string("[warn]") + text; }

class RngConsoleTest : public ::testing::Test {
  protected:
    void SetUp() override {
        gCaptured.clear();
        platform::InstallHooks({&CaptureWrite, &CaptureFlush, &CaptureWarn, false});
        const std::uint32_t seed[6] = {12345, 12345, 12345, 12345, 12345, 12345};
        // Each new RngStream takes the next start from a state shared by the whole package.
        // Without this reset the printed numbers would depend on how many streams earlier tests
        // had created.
        RngStream::SetPackageSeed(seed);
    }
    void TearDown() override { platform::ResetHooks(); }
};

// All four streams share Ig, while Bg differs because each one works on its own substream. Only
// the initiation stream has been drawn from, so only its Cg differs from its Bg. A flush is
// expected after each label and after the closing line, but not after the stream states.
const char kDefaultStrategyState[] =
    "Initiation RNG State:\n[flush]"
    "The RngStream:\n   anti = false\n   incPrec = false\n"
    "   Ig = { 12345, 12345, 12345, 12345, 12345, 12345 }\n"
    "   Bg = { 12345, 12345, 12345, 12345, 12345, 12345 }\n"
    "   Cg = { 3023790853, 3023790853, 3385359573, 2478282264, 1655725443, 2057415812 }\n\n"
    "Cessation RNG State:\n[flush]"
    "The RngStream:\n   anti = false\n   incPrec = false\n"
    "   Ig = { 12345, 12345, 12345, 12345, 12345, 12345 }\n"
    "   Bg = { 870504860, 2641697727, 884013853, 339352413, 2374306706, 3651603887 }\n"
    "   Cg = { 870504860, 2641697727, 884013853, 339352413, 2374306706, 3651603887 }\n\n"
    "Mortality RNG State:\n[flush]"
    "The RngStream:\n   anti = false\n   incPrec = false\n"
    "   Ig = { 12345, 12345, 12345, 12345, 12345, 12345 }\n"
    "   Bg = { 460387934, 1532391390, 877287553, 120103512, 2153115941, 335837774 }\n"
    "   Cg = { 460387934, 1532391390, 877287553, 120103512, 2153115941, 335837774 }\n\n"
    "Individual RNG State:\n[flush]"
    "The RngStream:\n   anti = false\n   incPrec = false\n"
    "   Ig = { 12345, 12345, 12345, 12345, 12345, 12345 }\n"
    "   Bg = { 3775110060, 3208296044, 1257177538, 378684317, 2867112178, 2201306083 }\n"
    "   Cg = { 3775110060, 3208296044, 1257177538, 378684317, 2867112178, 2201306083 }\n\n"
    "----- Done -----\n[flush]";

TEST_F(RngConsoleTest, WriteStateFullPrintsNameFlagsAndTheThreeStates) {
    RngStream named("draws");
    named.SetAntithetic(true);
    // One draw shifts each half of the state by one place and puts a new value at its end, so Cg
    // reads 12345, 12345, 3023790853 in the first half. Ig and Bg stay at the seed.
    named.RandU01();
    named.WriteStateFull();
    // As the second stream since the reset, it starts at the next package seed and not at 12345.
    // Setting its precision draws nothing, so its three states are equal.
    RngStream unnamed;
    unnamed.IncreasedPrecis(true);
    unnamed.WriteStateFull();
    EXPECT_EQ(
        gCaptured,
        "The RngStream draws:\n   anti = true\n   incPrec = false\n"
        "   Ig = { 12345, 12345, 12345, 12345, 12345, 12345 }\n"
        "   Bg = { 12345, 12345, 12345, 12345, 12345, 12345 }\n"
        "   Cg = { 12345, 12345, 3023790853, 12345, 12345, 2478282264 }\n\n"
        "The RngStream:\n   anti = false\n   incPrec = true\n"
        "   Ig = { 3692455944, 1366884236, 2968912127, 335948734, 4161675175, 475798818 }\n"
        "   Bg = { 3692455944, 1366884236, 2968912127, 335948734, 4161675175, 475798818 }\n"
        "   Cg = { 3692455944, 1366884236, 2968912127, 335948734, 4161675175, 475798818 }\n\n");
}

TEST_F(RngConsoleTest, WriteStatePrintsNothing) {
    RngStream stream("silent");
    stream.WriteState();
    EXPECT_EQ(gCaptured, "");
}

TEST_F(RngConsoleTest, StrategyStateIsFourLabelledStreamsThenDone) {
    RngStreamRNG strategy;
    strategy.initialize();
    strategy.getInitiationRand();
    strategy.getInitiationRand();
    // After the third draw no seed value is left in either half of Cg, and 3023790853, the result
    // of the first step, has moved to the front.
    strategy.getInitiationRand();
    strategy.writeRNGState();
    EXPECT_EQ(gCaptured, kDefaultStrategyState);
}

// One draw refills a block of three, so the wrapped initiation stream is three
// steps on, as in the unbuffered case above.
TEST_F(RngConsoleTest, BufferedStrategyForwardsTheWrappedState) {
    // The buffer takes ownership through its true flag and deletes this object, so the test must
    // not.
    auto* wrapped = new RngStreamRNG;
    wrapped->initialize();
    BufferedRngStreamRNG buffered(wrapped, 3, true);
    buffered.getInitiationRand();
    buffered.writeRNGState();
    EXPECT_EQ(gCaptured, kDefaultStrategyState);
}

TEST_F(RngConsoleTest, MersenneTwisterStrategyPrintsNothing) {
    MersenneTwisterRNG strategy;
    strategy.initialize();
    // Initializing first shows that the silence holds for a strategy ready for use, not just for
    // one without a state.
    strategy.writeRNGState();
    EXPECT_EQ(gCaptured, "");
}

}  // namespace
