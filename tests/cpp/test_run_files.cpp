// The files of a run that writes an output: a folder of its own beside the
// output, and an output that takes the earlier one's place only when whole.
// Paths are compared as the files they name.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "legacy_test_support.h"
#include "platform/file_identity.h"
#include "platform/run_files.h"
#include "run/file_clash.h"

namespace {

using legacy_test::Exists;
using legacy_test::ReadFile;
using legacy_test::RunFolderIn;
using legacy_test::RunLeftovers;
using legacy_test::TempDir;
using legacy_test::WriteFile;

namespace fs = std::filesystem;

// Writes through whatever stream OpenOutput gives and leaves the commit to the caller, so a test
// can look at the output in between. A failed ASSERT here ends only this helper, not the test that
// called it. The result of fclose is checked because short buffered text may reach the file only
// at closing.
void WriteOutput(const platform::RunFiles& files, const char* text) {
    std::FILE* out = files.OpenOutput("w");
    ASSERT_NE(out, nullptr);
    std::fputs(text, out);
    ASSERT_EQ(std::fclose(out), 0);
}

TEST(RunFilesTest, TheEarlierOutputStaysUntilAWholeOneReplacesIt) {
    TempDir dir;
    const std::string output = dir / "out.txt";
    WriteFile(output, "earlier\n");
    // The mode is set outright so that the umask has no say in it. The check for 0640 after the
    // commit then shows that the new file takes over the mode of the one it replaces.
    ASSERT_EQ(chmod(output.c_str(), 0640), 0);
    {
        // The inner scope ends the life of the RunFiles object, and its destructor has to clear
        // the folder before RunLeftovers looks for remains.
        platform::RunFiles files;
        ASSERT_EQ(files.Prepare(output), 0);
        EXPECT_EQ(fs::path(files.Folder()).parent_path(), fs::path(dir.path()));
        EXPECT_EQ(fs::status(files.Folder()).permissions(), fs::perms::owner_all);
        WriteOutput(files, "new\n");
        // The new text is complete and its stream closed at this point, yet the output must still
        // hold the earlier text: only CommitOutput makes the change.
        EXPECT_EQ(ReadFile(output), "earlier\n");
        EXPECT_EQ(files.CommitOutput(), 0);
    }
    EXPECT_EQ(ReadFile(output), "new\n");
    EXPECT_EQ(fs::status(output).permissions(), fs::perms(0640));
    EXPECT_TRUE(RunLeftovers(dir.path()).empty());

    // A run that stops before its output is whole leaves the earlier one.
    {
        // Leaving this scope without CommitOutput plays the part of a run that stops early. The
        // cut text must vanish together with the run's folder.
        platform::RunFiles files;
        ASSERT_EQ(files.Prepare(output), 0);
        WriteOutput(files, "cut in the mid");
    }
    EXPECT_EQ(ReadFile(output), "new\n");
    EXPECT_TRUE(RunLeftovers(dir.path()).empty());
}

TEST(RunFilesTest, TwoRunsBesideOneOutputHaveFoldersOfTheirOwn) {
    TempDir dir;
    // Both objects live at the same time, so the second Prepare meets the first one's folder still
    // in place and has to find another name.
    platform::RunFiles first, second;
    ASSERT_EQ(first.Prepare(dir / "out.txt"), 0);
    ASSERT_EQ(second.Prepare(dir / "out.txt"), 0);
    EXPECT_NE(first.Folder(), second.Folder());
    EXPECT_NE(first.OutputWritePath(), second.OutputWritePath());
    // rfind with start position 0 can match only at index 0, which makes this a test of the
    // prefix.
    EXPECT_EQ(fs::path(first.Folder()).filename().string().rfind("vlm_run_", 0), 0u);
}

TEST(RunFilesTest, ALinkedOutputReplacesItsTargetAndStaysALink) {
    TempDir dir;
    fs::create_directory(dir / "real");
    WriteFile(dir / "real/out.txt", "earlier\n");
    // The link holds a relative text, which counts from the folder the link lies in and not from
    // the current folder.
    fs::create_symlink("real/out.txt", dir / "link.txt");
    {
        platform::RunFiles files;
        ASSERT_EQ(files.Prepare(dir / "link.txt"), 0);
        // The run's folder is expected beside the link's target in "real", not beside the link.
        EXPECT_EQ(fs::path(files.Folder()).parent_path(), fs::path(dir / "real"));
        WriteOutput(files, "new\n");
        EXPECT_EQ(files.CommitOutput(), 0);
    }
    // A commit onto the link's own name would turn link.txt into a regular file and leave
    // "earlier" in real/out.txt. These two checks rule out both.
    EXPECT_TRUE(fs::is_symlink(dir / "link.txt"));
    EXPECT_EQ(ReadFile(dir / "real/out.txt"), "new\n");
}

// A device or a pipe cannot be replaced: it is written where it stands, and
// the run's folder goes to the system's temporary folder.
TEST(RunFilesTest, AnOutputThatIsNoRegularFileIsWrittenWhereItStands) {
    platform::RunFiles files;
    ASSERT_EQ(files.Prepare("/dev/null"), 0);
    EXPECT_EQ(files.OutputWritePath(), "/dev/null");
    EXPECT_EQ(fs::path(files.Folder()).parent_path(), fs::temp_directory_path());
    WriteOutput(files, "gone\n");
    // With nothing to put in place, the commit must still report success, so callers need no
    // special case for devices.
    EXPECT_EQ(files.CommitOutput(), 0);
    // Root could replace the device node by a regular file, so the test makes sure that it is
    // still a character device.
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

TEST(RunFilesTest, OutputsThatCannotBeWrittenAreRefusedBeforeAnything) {
    TempDir dir;
    fs::create_directory(dir / "folder");
    WriteFile(dir / "readonly.txt", "keep\n");
    ASSERT_EQ(chmod((dir / "readonly.txt").c_str(), 0444), 0);
    struct Case {
        std::string output;
        int error;
    };
    // Prepare returns an errno value: EISDIR when the output names a folder, ENOENT when the
    // folder that should hold it does not exist.
    Case cases[] = {{dir / "folder", EISDIR}, {dir / "missing/out.txt", ENOENT}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        platform::RunFiles files;
        EXPECT_EQ(files.Prepare(c.output), c.error);
        EXPECT_FALSE(files.Prepared());
    }
    // Root may write any file; anyone else may not replace a read-only one.
    platform::RunFiles files;
    EXPECT_EQ(files.Prepare(dir / "readonly.txt"), geteuid() == 0 ? 0 : EACCES);
    // The last RunFiles object is still alive here. For root its Prepare succeeded and its folder
    // counts as the 1 leftover; for anyone else the refusal must have created nothing.
    EXPECT_EQ(RunLeftovers(dir.path()).size(), geteuid() == 0 ? 1u : 0u);
}

TEST(RunFilesTest, AKeptFolderStaysWithWhatItHolds) {
    TempDir dir;
    // Declared outside the block because the path is still needed after the RunFiles object is
    // gone.
    std::string folder;
    {
        platform::RunFiles files;
        ASSERT_EQ(files.Prepare(dir / "out.txt"), 0);
        folder = files.Folder();
        WriteFile(folder + "/vlm_segment_0.tmp", "0;1;\n");
        // Without this call the destructor would remove the folder and the segment file in it, as
        // the first test shows for a run without a commit.
        files.Keep();
    }
    EXPECT_EQ(RunFolderIn(dir.path()), folder);
    EXPECT_EQ(ReadFile(folder + "/vlm_segment_0.tmp"), "0;1;\n");
    EXPECT_FALSE(Exists(dir / "out.txt"));
}

// Texts that differ but name one file, and files that only look alike.
TEST(FileIdentityTest, PathsAreComparedAsTheFilesTheyName) {
    TempDir dir;
    fs::create_directory(dir / "sub");
    WriteFile(dir / "x", "x\n");
    WriteFile(dir / "y", "y\n");
    fs::create_symlink(dir / "x", dir / "link");
    // A relative link to an absolute one: link_to_link leads to link and then to x, so a lookup
    // that stops after one hop would miss x.
    fs::create_symlink("link", dir / "link_to_link");
    // A hard link is a second name for the same inode. No resolving of path texts can reveal that;
    // the files themselves have to be compared.
    fs::create_hard_link(dir / "x", dir / "hard");
    // The target does not exist, so there is no file to look up and the answer must come from the
    // resolved paths.
    fs::create_symlink(dir / "absent", dir / "dangling");
    struct Case {
        std::string a, b;
        bool same;
    };
    const Case cases[] = {
        {dir / "x", dir / "./x", true},          {dir / "x", dir / "link", true},
        {dir / "x", dir / "link_to_link", true}, {dir / "x", dir / "sub/../x", true},
        {dir / "x", dir / "hard", true},         {dir / "absent", dir / "dangling", true},
        {dir / "new", dir / "sub/../new", true}, {dir / "x", dir / "y", false},
        {dir / "x", dir / "sub/x", false},       {dir / "new", dir / "other", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a + " / " + c.b);
        EXPECT_EQ(platform::SameFile(c.a, c.b), c.same);
        // Asked the other way round as well, because the answer may not depend on which path comes
        // first.
        EXPECT_EQ(platform::SameFile(c.b, c.a), c.same);
    }
    EXPECT_EQ(platform::LinkTarget(dir / "link_to_link"), dir / "x");
    EXPECT_EQ(platform::LinkTarget(dir / "dangling"), dir / "absent");

    // Relative texts are taken from the current folder.
    const fs::path previous = fs::current_path();
    // The current folder belongs to the whole process and would carry over into later tests. The
    // checks up to its restoring are EXPECTs, so a failed one does not skip that step.
    fs::current_path(dir.path());
    EXPECT_TRUE(platform::SameFile("x", "./x"));
    EXPECT_TRUE(platform::SameFile("x", dir / "x"));
    fs::current_path(previous);
}

TEST(FileClashTest, TheFirstClashIsNamedWithBothFiles) {
    TempDir dir;
    WriteFile(dir / "table.csv", "t\n");
    struct Case {
        std::vector<RunFile> written, read;
        std::string refusal;
    };
    // Written files are compared with each other as well as with the files read. In the second
    // case table.csv differs from err.txt and run.cfg and clashes only with the initiation table.
    // The refusal quotes each path as it was given, so "./out.txt" keeps its "./".
    const Case cases[] = {
        {{{"output file", dir / "out.txt"}, {"error file", dir / "./out.txt"}},
         {{"initiation table", dir / "table.csv"}},
         "The output file '" + (dir / "out.txt") + "' and the error file '" + (dir / "./out.txt") +
             "' are the same file."},
        {{{"output file", dir / "table.csv"}, {"error file", dir / "err.txt"}},
         {{"configuration file", dir / "run.cfg"}, {"initiation table", dir / "table.csv"}},
         "The output file '" + (dir / "table.csv") + "' and the initiation table '" +
             (dir / "table.csv") + "' are the same file."},
        {{{"output file", dir / "out.txt"}, {"error file", dir / "run.cfg"}},
         {{"configuration file", dir / "run.cfg"}},
         "The error file '" + (dir / "run.cfg") + "' and the configuration file '" +
             (dir / "run.cfg") + "' are the same file."},
        // A file the run does not have is no clash.
        {{{"output file", dir / "out.txt"}, {"error file", ""}}, {{"initiation table", ""}}, ""},
        {{{"output file", dir / "out.txt"}, {"error file", dir / "err.txt"}},
         {{"initiation table", dir / "table.csv"}},
         ""},
    };
    for (const Case& c : cases) {
        // An empty string is the answer for no clash.
        EXPECT_EQ(FileClash(c.written, c.read), c.refusal);
    }
}

}  // namespace
