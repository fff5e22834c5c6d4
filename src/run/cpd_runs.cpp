/*
 * Turns one person's values by age into runs: stretches of bit-equal values are found first, then
 * neighbours that truncate to the same number are joined.
 */
#include "run/cpd_runs.h"

#include <algorithm>

#include "engine/smoking_simulator.h"
#include "run/cpd_text.h"

void AppendCpdRuns(std::int64_t row, const PersonHistory& h, std::vector<CpdRun>& runs,
                   CpdRunAges ages) {
    if (h.initiationAge == kNotApplicable) return;
    int listed = ListedCpdAges(h);
    if (ages == CpdRunAges::WhileAlive && h.deathAge != kNotApplicable) {
        // Initiation at 17 and death at 20 leave at most 4 ages; death before initiation gives
        // zero or less, so the loop adds nothing.
        listed = std::min(listed, h.deathAge - h.initiationAge + 1);
    }
    // Keeps a person's first run from being joined to the previous person's last one.
    const std::size_t first = runs.size();
    for (int j = 0; j < listed;) {
        const int end = EqualValuesEnd(h.cpdByAge, j + 1, listed);
        const std::int32_t value = TruncatedCpdValue(h.cpdByAge[j]);
        const short to = static_cast<short>(h.initiationAge + end - 1);
        // Different values that the text writes alike (12.1 and 12.9) make one run.
        if (runs.size() > first && runs.back().cpd == value) {
            runs.back().toAge = to;
        } else {
            runs.push_back(CpdRun{row, static_cast<short>(h.initiationAge + j), to, value});
        }
        j = end;
    }
}
