// Write errors of stdio streams as the drivers see them: in the error flag while
// writing and in the result of the close.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/file_errors.h"
#include "scratch_root.h"

namespace {

TEST(FileErrors, AFileThatTakesEverythingReportsNothing) {
    const std::string path = (test_support::ScratchRoot::Path() / "file_errors.txt").string();
    std::FILE* file = std::fopen(path.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs("written\n", file);
    EXPECT_EQ(platform::WriteError(file), 0);
    EXPECT_EQ(platform::CloseFile(file), 0);
    std::filesystem::remove(path);
    EXPECT_EQ(platform::WriteError(nullptr), 0);
    EXPECT_EQ(platform::CloseFile(nullptr), 0);
}

TEST(FileErrors, AFullDeviceFailsAtTheFlushOrTheClose) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    // A short text waits in the buffer: only the close sees the error.
    std::FILE* file = std::fopen("/dev/full", "w");
    ASSERT_NE(file, nullptr);
    std::fputs("short\n", file);
    EXPECT_EQ(platform::WriteError(file), 0);
    EXPECT_EQ(platform::CloseFile(file), ENOSPC);

    // A failed flush sets the error flag, which the close then reports.
    file = std::fopen("/dev/full", "w");
    ASSERT_NE(file, nullptr);
    std::fputs("flushed\n", file);
    std::fflush(file);
    EXPECT_EQ(platform::WriteError(file), ENOSPC);
    EXPECT_EQ(platform::CloseFile(file), ENOSPC);
    EXPECT_EQ(platform::ErrorText(ENOSPC), "No space left on device");
}

}  // namespace
