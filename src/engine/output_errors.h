// The engine error for results that did not reach their file (a full disk, a
// closed pipe): a run must not look finished while its output is incomplete.
#ifndef VELMORA_ENGINE_OUTPUT_ERRORS_H
#define VELMORA_ENGINE_OUTPUT_ERRORS_H

#include "engine/sim_exception.h"
#include "platform/file_errors.h"

// Throws "Problem writing output file PATH: REASON." for a nonzero error number
// (from platform::WriteError or platform::CloseFile); nothing for 0.
inline void ThrowIfNotWritten(int error, const char* path) {
    if (error == 0) return;
    throw SimException::Formatted("Error", GENERAL_ERROR, 1000,
                                  "Problem writing output file %s: %s.\n", path,
                                  platform::ErrorText(error).c_str());
}

#endif
