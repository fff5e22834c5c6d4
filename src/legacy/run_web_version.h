// Configuration-file driver: runs the batch a legacy key=value file describes into
// an XML-wrapped output file and an error file of XML-tagged blocks.
#ifndef VELMORA_LEGACY_RUN_WEB_VERSION_H
#define VELMORA_LEGACY_RUN_WEB_VERSION_H

#include <string>

// Path of the configuration file of the latest run (process-wide).
extern std::string gInputFileName;

// How a run ended, for hosts that report it in their own way.
struct WebRunOutcome {
    bool completed;
    bool interrupted;        // stopped because the user asked it to (platform/interrupt.h)
    std::string stopReason;  // empty when completed: the console message, or the error file
};

// Runs the batch. A problem is reported in the error file or on the console as
// before, and summed up in the outcome. Throws std::runtime_error when the
// configuration file or the error file cannot be opened.
WebRunOutcome RunWebVersionWithOutcome(const char* path);

// The same, returning 0 when the run completed and 1 when it stopped.
int RunWebVersion(const char* path);

#endif
