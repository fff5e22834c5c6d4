// Write errors of stdio streams: a full disk or a closed pipe shows only in the
// stream's error flag or in the result of fclose, so output is checked there.
#ifndef VELMORA_PLATFORM_FILE_ERRORS_H
#define VELMORA_PLATFORM_FILE_ERRORS_H

#include <cstdio>
#include <stdexcept>
#include <string>

namespace platform {

// 0 while every write to `file` has succeeded, else the error number (EIO when
// the system left none).
int WriteError(std::FILE* file);

// Closes `file` (nothing for a null one) and returns 0 when everything written to
// it reached the system, else the error number of the first failure.
int CloseFile(std::FILE* file);

// The system's text for an error number ("No space left on device").
std::string ErrorText(int error);

// A run's file that did not take everything written to it (a full disk). A
// run that fails so removes its temporary files: they only hold space.
class WriteFailure : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

}  // namespace platform

#endif
