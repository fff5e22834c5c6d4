// Errors raised while simulating one person, shared by the simulation steps so
// that every path reports a bad input with the same message.
#ifndef VELMORA_ENGINE_PERSON_ERRORS_H
#define VELMORA_ENGINE_PERSON_ERRORS_H

#include "engine/sim_exception.h"

// Draws need a strategy; a simulator has none until one is installed.
inline void RequireStrategyInstalled(const void* strategy) {
    if (strategy == nullptr) {
        throw SimException("Error", "Random number strategy not set prior to simulation.",
                           GENERAL_ERROR);
    }
}

[[noreturn]] inline void ThrowInvalidYearOfBirth(short yearOfBirth) {
    throw SimException::Formatted("Error", INPUT_ERROR, 500,
                                  "Invalid Year of Birth: %d, supplied to Orvandel.", yearOfBirth);
}

#endif
