// Files a run writes must be neither one another nor any file the run reads:
// writing one would destroy the other before the run has finished with it.
// Paths are compared as the files they name ("./x", a link to x, "dir/../x").
#ifndef VELMORA_RUN_FILE_CLASH_H
#define VELMORA_RUN_FILE_CLASH_H

#include <string>
#include <vector>

struct RunFile {
    const char* role;  // what the run does with it: "output file", "initiation table", ...
    std::string path;  // empty: the run has no such file
};

// The refusal of the first two files that are one ("The output file 'a' and
// the error file 'b' are the same file."), comparing every written file with
// the written files after it and with every read file; empty when none clash.
std::string FileClash(const std::vector<RunFile>& written, const std::vector<RunFile>& read);

#endif
