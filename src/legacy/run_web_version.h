// Configuration-file driver: runs the batch a legacy key=value file describes into
// an XML-wrapped output file and an error file of XML-tagged blocks.
#ifndef VELMORA_LEGACY_RUN_WEB_VERSION_H
#define VELMORA_LEGACY_RUN_WEB_VERSION_H

#include <string>

// Path of the configuration file of the latest run (process-wide).
extern std::string gInputFileName;

// Returns 0 when the run completed and 1 when it stopped on a problem (reported
// in the error file or on the console). Throws std::runtime_error when the
// configuration file or the error file cannot be opened.
int RunWebVersion(const char* path);

#endif
