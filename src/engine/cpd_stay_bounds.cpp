#include "engine/cpd_stay_bounds.h"

#include <cmath>
#include <new>

namespace cpd {

namespace {

// The float nearest to x from above (below): every u above (below) it is above
// (below) x too.
float FloatAtOrAbove(double x) {
    const float f = static_cast<float>(x);
    return f < x ? std::nextafter(f, HUGE_VALF) : f;
}
float FloatAtOrBelow(double x) {
    const float f = static_cast<float>(x);
    return f > x ? std::nextafter(f, -HUGE_VALF) : f;
}

}  // namespace

void StayBoundsOf(const double* lastYear, const double* thisYear, int n, int lastCategory,
                  float* bounds) {
    // With thresholds that ascend, those below a u are a leading run of them,
    // so the count is p (or, for the last category, at least p) exactly when
    // the threshold before p's is below u and p's own is not: the bounds are
    // those two thresholds, with -inf before the first category and +inf after
    // the last. Otherwise (a NaN among them, say) the bounds hold no u.
    double t[kMaxBoundedCategories] = {};
    SwitchThresholds(lastYear, thisYear, n, lastCategory, t);
    bool ascending = true;
    for (int k = 1; k < n; ++k) ascending = ascending && t[k - 1] <= t[k];
    const int p = lastCategory;
    const double below = !ascending ? HUGE_VAL : p == 0 ? -HUGE_VAL : t[p - 1];
    const double atOrAbove = !ascending ? -HUGE_VAL : p == n - 1 ? HUGE_VAL : t[p];
    bounds[0] = FloatAtOrAbove(below);
    bounds[1] = FloatAtOrBelow(atOrAbove);
}

void DropStayBounds(SimulatorTables& t) {
    delete[] t.gfCPDStayBounds;
    t.gfCPDStayBounds = nullptr;
}

void PackStayBounds(SimulatorTables& t) {
    DropStayBounds(t);
    const int n = t.gwNumSmokingGrps;
    if (t.gdCPDProbs == nullptr || n < 1 || n > kMaxBoundedCategories) return;
    const int ages = t.giCPDCohortStride / n;
    const std::size_t rowSets =
        static_cast<std::size_t>(t.gwNumRaces) * t.gwNumSexes * t.gwNumCohorts;
    if (ages < 1 || static_cast<long long>(ages) * n != t.giCPDCohortStride || rowSets == 0) {
        return;
    }
    const std::size_t cells = rowSets * static_cast<std::size_t>(t.giCPDCohortStride);
    // The bounds only save time: a table too large for them is coupled as it is.
    float* packed = new (std::nothrow) float[2 * cells];
    if (packed == nullptr) return;
    for (std::size_t set = 0; set < rowSets; ++set) {
        const double* rows = t.gdCPDProbs + set * t.giCPDCohortStride;
        float* bounds = packed + 2 * set * t.giCPDCohortStride;
        for (int p = 0; p < n; ++p, bounds += 2 * ages) {
            // The first age has no last year: nobody switches into it.
            bounds[0] = HUGE_VALF;
            bounds[1] = -HUGE_VALF;
            for (int i = 1; i < ages; ++i) {
                StayBoundsOf(rows + (i - 1) * n, rows + i * n, n, p, bounds + 2 * i);
            }
        }
    }
    t.gfCPDStayBounds = packed;
}

}  // namespace cpd
