#include "run/cpd_runs.h"

#include <algorithm>

#include "engine/smoking_simulator.h"
#include "run/cpd_text.h"

void AppendCpdRuns(std::int64_t row, const PersonHistory& h, std::vector<CpdRun>& runs) {
    if (h.initiationAge == kNotApplicable) return;
    int listed = ListedCpdAges(h);
    if (h.deathAge != kNotApplicable) listed = std::min(listed, h.deathAge - h.initiationAge + 1);
    for (int j = 0; j < listed;) {
        const std::int32_t value = TruncatedCpdValue(h.cpdByAge[j]);
        int end = j + 1;
        while (end < listed && TruncatedCpdValue(h.cpdByAge[end]) == value) ++end;
        runs.push_back(CpdRun{row, static_cast<short>(h.initiationAge + j),
                              static_cast<short>(h.initiationAge + end - 1), value});
        j = end;
    }
}
