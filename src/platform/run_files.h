// The files of one run that writes an output file. They live in a folder of
// the run's own, made anew beside the output (on its file system) with a name
// no other run can take and open to its owner only, so that two runs writing
// into one folder never open each other's files. The output is written there
// too and takes its place by a rename once it is complete: an earlier output
// stays whole until a complete new one replaces it, and no reader ever finds a
// partial one. An output that is not a regular file (a device, a pipe) cannot
// be replaced: it is written where it stands, and the folder is made in the
// system's temporary folder.
#ifndef VELMORA_PLATFORM_RUN_FILES_H
#define VELMORA_PLATFORM_RUN_FILES_H

#include <cstdio>
#include <string>

namespace platform {

class RunFiles {
  public:
    RunFiles() = default;
    // Removes the folder with everything in it, unless it is kept.
    ~RunFiles();
    RunFiles(const RunFiles&) = delete;
    RunFiles& operator=(const RunFiles&) = delete;

    // Makes the folder of a run that writes `outputPath` (a link is followed:
    // its target is what the run replaces). Returns 0, or the error number when
    // the output is a folder or a file that cannot be written, or the folder
    // cannot be made (no such folder, no permission).
    int Prepare(const std::string& outputPath);
    bool Prepared() const { return !folder_.empty(); }

    // The run's folder, for its temporary files.
    const std::string& Folder() const { return folder_; }

    // Creates the file the output is written to and opens it with the stdio
    // `mode` ("w" or "wb"); null when that fails.
    std::FILE* OpenOutput(const char* mode) const;
    // Where the output is written (the run's own file, or the output itself).
    const std::string& OutputWritePath() const { return writePath_; }

    // Puts the output, written and closed, in the place of the output it
    // replaces, which keeps its permissions. Returns 0 or the error number.
    int CommitOutput();

    // Leaves the folder and what it holds where they are (a failed run's
    // files, for diagnosis).
    void Keep() { kept_ = true; }

  private:
    std::string destination_;  // the file the output replaces
    std::string folder_;
    std::string writePath_;
    bool replaces_ = false;
    bool kept_ = false;
};

}  // namespace platform

#endif
