// Prefetches of the table lines a smoker's searches read first, issued as soon
// as their addresses are known. A person of a population spread over the
// tables finds none of their rows in cache, and each search would otherwise
// wait for its first line in turn (the processor's own prefetching follows a
// row once it is being read). Prefetching changes nothing but timing.
#ifndef VELMORA_ENGINE_PERSON_PREFETCH_H
#define VELMORA_ENGINE_PERSON_PREFETCH_H

#include <cstddef>

#include "engine/mortality_risks.h"
#include "engine/smoking_simulator.h"

namespace person_prefetch {

[[gnu::always_inline]] inline void Line(const void* p) {
#if defined(__GNUC__)
    __builtin_prefetch(p);
#else
    (void)p;
#endif
}

// The mortality table's index of the person's first value at `age` (the
// person's birth year and the age inside the table).
inline long MortalityCell(const SimulatorTables& t, int race, int sex, int yearOfBirth, int age) {
    return race * t.giMortRaceStride + sex * t.giMortSexStride +
           (yearOfBirth - t.gwMinMortYear) * t.giMortYearStride +
           (age - t.gwMinMortAge) * kMortValuesPerRow;
}

inline bool InMortalityTable(const SimulatorTables& t, int yearOfBirth, int age) {
    return yearOfBirth >= t.gwMinMortYear && yearOfBirth <= kMortLastBirthYear &&
           age >= t.gwMinMortAge && age <= t.gwMaxMortAge;
}

// Once a smoker's initiation age is known: the cessation row from there, the
// CPD row of that age with the stay bounds of the next age for every last
// category (and their state), and the current-smoker mortality risks from there. Only cells of
// the tables are addressed (ages outside them are left alone).
[[gnu::always_inline]] inline void AtInitiation(const Smoking_Simulator& sim, int cohort) {
    const int a = sim.gwInitAge;
    const int cess = a > sim.gwMinCessAge ? a : sim.gwMinCessAge;
    if (cess <= sim.gwMaxCessAge) {
        Line(sim.gdCessProbs + sim.gwRace * sim.giCessRaceStride + sim.gwSex * sim.giCessSexStride +
             cohort * sim.giCessCohortStride + (cess - sim.gwMinCessAge));
    }
    const int n = sim.gwNumSmokingGrps;
    const int ages = n > 0 ? sim.giCPDCohortStride / n : 0;
    const int i = a > sim.giMinCPDAge ? a - sim.giMinCPDAge : 0;
    if (i < ages) {
        const std::size_t rowSet =
            (static_cast<std::size_t>(sim.gwRace) * sim.gwNumSexes + sim.gwSex) * sim.gwNumCohorts +
            cohort;
        Line(sim.gdCPDProbs + rowSet * sim.giCPDCohortStride + i * n);
        if (sim.gfCPDStayBounds != nullptr && i + 1 < ages) {
            const float* bounds = sim.gfCPDStayBounds + 2 * rowSet * sim.giCPDCohortStride;
            const auto* states = sim.gaCPDStayBoundsState + rowSet * sim.giCPDCohortStride;
            for (int p = 0; p < n; ++p) {
                Line(bounds + 2 * (p * ages + i + 1));
                Line(states + p * ages + i + 1);
            }
        }
    }
    if (InMortalityTable(sim, sim.gwYOB, a)) {
        Line(FindMortalityRisks(sim, MortalityCell(sim, sim.gwRace, sim.gwSex, sim.gwYOB, a))
                 .current);
    }
}

}  // namespace person_prefetch

#endif
