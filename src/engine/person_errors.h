// The simulation's refusal to draw without a strategy, shared by the steps that draw.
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

#endif
