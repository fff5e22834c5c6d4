// Allocation of the tables a loader fills, shared by the table loaders.
#ifndef VELMORA_ENGINE_TABLE_STORAGE_H
#define VELMORA_ENGINE_TABLE_STORAGE_H

#include <algorithm>
#include <cstddef>
#include <mutex>

#include "engine/smoking_simulator.h"

namespace table_io {

// A simulator built on shared data borrows its tables: loading into it would
// overwrite pointers it does not own, so it is refused.
inline void RequireOwnedTables(const Smoking_Simulator& sim) {
    if (!sim.gbOwnsTables) {
        throw SimException("Error",
                           "Tables cannot be loaded into a simulator built on shared data.",
                           GENERAL_ERROR);
    }
}

// Replaces `slot` by a new array of `cells` values set to `fill`; a table loaded
// before (a repeated load) is released, never leaked.
template <typename T>
void ReplaceArray(T*& slot, long long cells, T fill) {
    std::size_t n = static_cast<std::size_t>(cells);
    T* fresh = new T[n > 0 ? n : 1];
    std::fill(fresh, fresh + n, fill);
    delete[] slot;
    slot = fresh;
}

// Runs a loader's body. Engine errors leave with the loader's name appended to
// their call path; any other failure (an allocation, say) becomes an engine error
// of its own under that name.
template <typename Body>
void RunLoader(const char* name, Body&& body) {
    try {
        WithCallPath(name, std::forward<Body>(body));
    } catch (const SimException&) {
        throw;
    } catch (...) {
        throw SimException(name, "Unkown Error Occurred.\n", GENERAL_ERROR);
    }
}

// RunLoader holding Smoking_Simulator::dataMutex for the whole body: the loads of
// the four tables a simulator is built from never overlap.
template <typename Body>
void RunSerialisedLoader(const char* name, Body&& body) {
    RunLoader(name, [&] {
        std::lock_guard<std::mutex> lock(Smoking_Simulator::dataMutex);
        body();
    });
}

}  // namespace table_io

#endif
