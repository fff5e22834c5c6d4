/*
 * Checks console output and path splitting through the platform interface. Fake hooks append
 * tagged text to one string, so a single comparison covers both the content and the order of
 * writes, flushes and warnings. Main-thread output reaches the hooks at once, while a worker's
 * output, and warnings installed as deferred, stay queued until the main thread drains them. The
 * fixture clears the string before a test and drops queued output and hooks after it.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/console.h"
#include "platform/paths.h"

namespace {

std::string gCaptured;

void CaptureWrite(platform::Stream stream, const char* text, std::size_t length) {
    gCaptured += stream == platform::Stream::Out ? "[out]" : "[err]";
    gCaptured.append(text, length);
}
void CaptureFlush(platform::Stream) { gCaptured += "[flush]"; }
void CaptureWarn(const char* text) { gCaptured += std::string("[warn]") + text; }

class ConsoleTest : public ::testing::Test {
  protected:
    void SetUp() override { gCaptured.clear(); }
    // Queued text is dropped before the hooks are reset, so nothing left over from one test can
    // surface in the capture of the next.
    void TearDown() override {
        platform::DiscardPending();
        platform::ResetHooks();
    }
    void Install(bool deferWarnings) {
        platform::InstallHooks({&CaptureWrite, &CaptureFlush, &CaptureWarn, deferWarnings});
    }
};

TEST_F(ConsoleTest, MainThreadWritesGoStraightToTheHooks) {
    Install(false);
    platform::Printf(platform::Stream::Err, "a%d", 1);
    platform::Write(platform::Stream::Out, "b");
    platform::Warning("w");
    EXPECT_EQ(gCaptured, "[err]a1[out]b[warn]w");
}

TEST_F(ConsoleTest, WorkerOutputWaitsForTheMainThreadInOrder) {
    Install(false);
    std::thread worker([] {
        platform::Write(platform::Stream::Err, "one ");
        platform::Warning("careful");
        platform::Printf(platform::Stream::Out, "two %s", "lines");
        platform::Flush(platform::Stream::Out);
        platform::DrainPending();  // ignored off the main thread
    });
    // After the join the worker has made all its calls, its own drain included, so an empty
    // capture proves that they were queued and not merely late.
    worker.join();
    EXPECT_EQ(gCaptured, "");
    platform::DrainPending();
    EXPECT_EQ(gCaptured, "[err]one [warn]careful[out]two lines[flush]");
}

TEST_F(ConsoleTest, DeferredWarningsWaitForAnExplicitDrain) {
    Install(true);
    platform::Warning("later");
    platform::Write(platform::Stream::Out, "now");
    EXPECT_EQ(gCaptured, "[out]now");
    platform::DrainPending();
    EXPECT_EQ(gCaptured, "[out]now[warn]later");
}

TEST_F(ConsoleTest, LongFormattedTextIsNotTruncated) {
    Install(false);
    std::string longText(5000, 'x');
    platform::Printf(platform::Stream::Out, "%s!", longText.c_str());
    EXPECT_EQ(gCaptured, "[out]" + longText + "!");
}

TEST_F(ConsoleTest, ARecorderCopiesItsStreamOnItsThreadOnly) {
    Install(false);
    std::string outer, inner;
    {
        platform::TextRecorder recordErr(platform::Stream::Err, outer);
        platform::Printf(platform::Stream::Err, "a%d ", 1);
        platform::Write(platform::Stream::Out, "out ");
        // The outer recorder lives on the main thread, so it skips this text. The text is queued
        // as well, which is why it comes last in the capture, after "d ".
        std::thread([] { platform::Write(platform::Stream::Err, "worker "); }).join();
        {
            platform::TextRecorder nested(platform::Stream::Err, inner);
            platform::Write(platform::Stream::Err, "b ");
        }
        platform::Write(platform::Stream::Err, "c ");
    }
    platform::Write(platform::Stream::Err, "d ");
    EXPECT_EQ(outer, "a1 c ");
    EXPECT_EQ(inner, "b ");
    platform::DrainPending();
    EXPECT_EQ(gCaptured, "[err]a1 [out]out [err]b [err]c [err]d [err]worker ");
}

TEST(PathsTest, FolderOfAPath) {
    EXPECT_EQ(platform::FolderOf("out.txt"), ".");
    EXPECT_EQ(platform::FolderOf("dir/sub/out.txt"), "dir/sub");
    EXPECT_EQ(platform::FolderOf("/out.txt"), "/");
}

}  // namespace
