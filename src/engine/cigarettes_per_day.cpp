// Cigarettes per day at each smoking age: one category draw per CPD age from the
// first smoking year on, turned into cigarettes through the category table.
#include <algorithm>
#include <vector>

#include "engine/cpd_category_draw.h"
#include "engine/cpd_stay_bounds.h"
#include "engine/person_check.h"
#include "engine/person_errors.h"
#include "engine/smoking_simulator.h"
#include "rng/uniform_reader.h"

namespace {

// Whole numbers of cigarettes, so that a person's total over the smoking
// years is a whole number below 2^53 after every addition: adding them in
// integers gives exactly the double sum taken year by year, without waiting
// on each addition in turn.
constexpr int kCigarettesByCategory[] = {3, 10, 20, 30, 40, 60};
constexpr int kNumCategoryValues = sizeof kCigarettesByCategory / sizeof(int);
constexpr int kNoCategory = -999;
constexpr int kLastListedAge = 99;

int CigarettesForCategory(int category) {
    return (category >= 0 && category < kNumCategoryValues) ? kCigarettesByCategory[category] : 3;
}

// Per-thread scratch, grown to the largest size seen and kept for the life of
// the thread, so persons after the first allocate nothing.
struct CpdScratch {
    std::vector<int> categories;  // one per CPD age

    void Size(int numAges) {
        if (categories.size() < static_cast<std::size_t>(numAges)) categories.resize(numAges);
    }
};

CpdScratch& ThreadScratch() {
    thread_local CpdScratch scratch;
    return scratch;
}

// The number of CPD ages, once the tables and the person are found fit for the
// cigarettes-per-day draws.
int CheckedCpdAges(const Smoking_Simulator& sim, int cohort) {
    const int numCategories = sim.gwNumSmokingGrps;
    if (numCategories < 1) {
        throw SimException("Error",
                           "Invalid gwNumSmokingGrps value (must be > 0). CPD data may not "
                           "have loaded correctly.",
                           GENERAL_ERROR);
    }
    const int numAges = sim.giCPDCohortStride / numCategories;
    if (numAges < 1) {
        throw SimException("Error",
                           "No cigarettes per day ages loaded. CPD data may not have loaded "
                           "correctly.",
                           GENERAL_ERROR);
    }
    if (sim.gwInitAge == kNotApplicable) {
        throw SimException("Error",
                           "CalcCigarettesPerDay should not be called for \nindividuals "
                           "that do not initiate smoking.\n",
                           GENERAL_ERROR);
    }
    if (cohort < 0 || cohort >= sim.gwNumCohorts) {
        ThrowPersonFault(sim, PersonFault::kYearOfBirth, sim.gwRace, sim.gwSex, sim.gwYOB);
    }
    return numAges;
}

// The first CPD age drawn (its index) is the first smoking year, or the first
// CPD age when the CPD table starts above the initiation age; either way it has
// no previous category and is drawn from its own distribution. Every CPD age
// from there on takes one draw.
int FirstDrawnCpdAge(const Smoking_Simulator& sim) {
    return sim.gwInitAge > sim.giMinCPDAge ? sim.gwInitAge - sim.giMinCPDAge : 0;
}

}  // namespace

void Smoking_Simulator::CalcCigarettesPerDaySwitch() {
    CalcCigarettesPerDaySwitch(FindCohort(gwYOB));
}

void Smoking_Simulator::PassOverCigarettesPerDay(int cohort, bool takeDraws) {
    WithCallPath("CalcCigarettesPerDay()", [&] {
        const int numAges = CheckedCpdAges(*this, cohort);
        const int firstDrawn = FirstDrawnCpdAge(*this);
        if (takeDraws && firstDrawn < numAges) {
            UniformReader(*gpRNG, kIndividualStream).Skip(numAges - firstDrawn);
        }
    });
}

void Smoking_Simulator::CalcCigarettesPerDaySwitch(int cohort) {
    WithCallPath("CalcCigarettesPerDay()", [&] {
        const int numCategories = gwNumSmokingGrps;
        const int numAges = CheckedCpdAges(*this, cohort);
        CpdScratch& scratch = ThreadScratch();
        scratch.Size(numAges);
        const double* dist = gdCPDProbs + gwRace * giCPDRaceStride + gwSex * giCPDSexStride +
                             cohort * giCPDCohortStride;

        const bool quit = gwCessAge != kNotApplicable;
        const int last = quit ? gwCessAge : kLastListedAge;
        // Only the categories of listed smoking years are read (ages outside the
        // CPD table take the nearest CPD age's): a draw for every later CPD age is
        // still taken, but its category is never needed.
        const int lastNeeded = std::min(numAges - 1, std::max(0, last - giMinCPDAge));

        int* categories = scratch.categories.data();
        const int firstDrawn = FirstDrawnCpdAge(*this);
        for (int i = 0; i < firstDrawn && i < numAges; ++i) categories[i] = kNoCategory;
        if (firstDrawn < numAges) {
            UniformReader draws(*gpRNG, kIndividualStream);
            const double* thisYear = dist + firstDrawn * numCategories;
            int previous = cpd::MarginalCategory(thisYear, numCategories, draws.Next());
            if (previous >= numCategories) previous = numCategories - 1;
            categories[firstDrawn] = previous;
            const std::size_t rowSet =
                (static_cast<std::size_t>(gwRace) * gwNumSexes + gwSex) * gwNumCohorts + cohort;
            const cpd::RowSetBounds bounds = cpd::RowSetStayBounds(*this, rowSet);
            if (bounds.bounds != nullptr) {
                cpd::WalkStayBounds(dist, bounds, numAges, numCategories, firstDrawn, lastNeeded,
                                    previous, draws, categories);
            } else {
                for (int i = firstDrawn + 1; i <= lastNeeded; ++i) {
                    const double u = draws.Next();
                    thisYear += numCategories;
                    int c = cpd::SwitchCategory(thisYear - numCategories, thisYear, numCategories,
                                                previous, u);
                    if (c >= numCategories) c = numCategories - 1;
                    categories[i] = c;
                    previous = c;
                }
            }
            draws.Skip(numAges - 1 - std::max(firstDrawn, lastNeeded));
        }

        const short smokingYears =
            quit ? static_cast<short>(gwCessAge + 1 - gwInitAge)
                 : static_cast<short>(wSIM_CUTOFF_YEAR + 1 - gwYOB - gwInitAge);
        gpCPDByAge = gdCPDByAge;

        // Only the first 100 smoking years have an entry, but every year counts
        // in the average; entries of smoking years not listed are marked unfilled.
        long long total = 0;
        int filled = 0;
        for (int x = gwInitAge; x <= last; ++x) {
            int i = x - giMinCPDAge;
            if (i < 0) i = 0;
            if (i > numAges - 1) i = numAges - 1;
            const int cigarettes = CigarettesForCategory(categories[i]);
            const int j = x - gwInitAge;
            if (j < kCPDByAgeEntries) {
                gdCPDByAge[j] = cigarettes;
                filled = j + 1;
            }
            total += cigarettes;
        }
        const int reset = smokingYears < kCPDByAgeEntries ? smokingYears : kCPDByAgeEntries;
        for (int j = filled; j < reset; ++j) gdCPDByAge[j] = kCPDNotFilled;
        gdAvgCPD = static_cast<double>(total) / static_cast<double>(smokingYears);
    });
}
