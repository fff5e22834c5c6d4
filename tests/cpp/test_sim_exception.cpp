/*
 * Checks that SimException bounds its call path and message, and that both survive being caught,
 * copied and rethrown. The length tests build exceptions directly, while the last test throws
 * through three nested handlers that each append a name. A ConsoleCapture is alive in each test
 * before the first exception is created, because creation emits a warning.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/sim_exception.h"
#include "output_capture.h"

namespace {

TEST(SimException, TextsAreKeptUpToOneThousandCharacters) {
    // Lengths on both sides of the limit: 1000 is kept whole, 1001 loses one character.
    struct Case {
        std::size_t length, stored;
    } cases[] = {{0, 0}, {999, 999}, {1000, 1000}, {1001, 1000}, {5000, 1000}};
    ConsoleCapture console;
    for (const Case& c : cases) {
        const std::string text(c.length, 'm');
        SimException e(text.c_str(), text.c_str(), GENERAL_ERROR);
        EXPECT_EQ(std::strlen(e.GetMessage()), c.stored) << c.length;
        EXPECT_EQ(std::strlen(e.GetCallPath()), c.stored) << c.length;
    }
}

TEST(SimException, CallPathGrowsUpToOneThousandCharacters) {
    ConsoleCapture console;
    SimException e(std::string(995, 'p').c_str(), "m", GENERAL_ERROR);
    e.AddCallPath("ab");
    EXPECT_EQ(std::string(e.GetCallPath()).substr(995), "|ab");
    // The path holds 998 characters here (995 plus "|ab"), so only "|c" of the new entry fits.
    e.AddCallPath("cdefgh");
    EXPECT_EQ(std::strlen(e.GetCallPath()), 1000u);
    EXPECT_EQ(std::string(e.GetCallPath()).substr(995), "|ab|c");
    e.AddCallPath("more");
    EXPECT_EQ(std::strlen(e.GetCallPath()), 1000u);
}

TEST(SimException, FormattedMessageIsCutToItsLimit) {
    ConsoleCapture console;
    const std::string longValue(800, 'v');
    // Untrimmed, the text would be 6 + 800 + 1 = 807 characters; the limit of 500 also drops the
    // "!".
    SimException e =
        SimException::Formatted("Error", INPUT_ERROR, 500, "Value %s!", longValue.c_str());
    EXPECT_EQ(std::strlen(e.GetMessage()), 500u);
    EXPECT_EQ(std::string(e.GetMessage()).substr(0, 7), "Value v");
    EXPECT_EQ(e.GetType(), INPUT_ERROR);
}

void Innermost() { throw SimException("Error", "Invalid Sex Value: 3", INPUT_ERROR); }

void Rethrowing(void (*inner)(), const char* name) {
    try {
        inner();
    } catch (SimException& e) {
        // Extends a copy, so the path grows from the innermost caller outwards.
        SimException copy(e);
        copy.AddCallPath(name);
        throw copy;
    }
}

void Level1() { Rethrowing(&Innermost, "One()"); }
void Level2() { Rethrowing(&Level1, "Two()"); }
void Level3() { Rethrowing(&Level2, "Three()"); }

TEST(SimException, KindAndMessageSurviveRethrowsAndOnlyCreationWarns) {
    ConsoleCapture console;
    try {
        Level3();
        FAIL() << "no exception";
    } catch (const SimException& e) {
        EXPECT_EQ(e.GetType(), INPUT_ERROR);
        EXPECT_STREQ(e.GetCallPath(), "Error|One()|Two()|Three()");
        EXPECT_STREQ(e.GetMessage(), "Invalid Sex Value: 3");
    }
    // Three copies were made on the way up, so a warning from copying or extending would raise
    // this count.
    ASSERT_EQ(console.warnings.size(), 1u);
    EXPECT_EQ(console.warnings[0], "SimException: Error: Invalid Sex Value: 3");
}

}  // namespace
