#include "engine/cpd_stay_bounds.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>

namespace cpd {

namespace {

// The next float up from f, which is below some double (so not +inf or NaN).
float NextFloatUp(float f) {
    if (f == 0.0f) return std::numeric_limits<float>::denorm_min();
    std::uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    bits = f > 0.0f ? bits + 1 : bits - 1;
    std::memcpy(&f, &bits, sizeof bits);
    return f;
}

// The float nearest to x from above (below): every u above (at or below) it
// is above (at or below) x too.
float FloatAtOrAbove(double x) {
    const float f = static_cast<float>(x);
    return f < x ? NextFloatUp(f) : f;
}
float FloatAtOrBelow(double x) { return -FloatAtOrAbove(-x); }

// The number of row sets and of CPD ages of a table that can have stay bounds
// (0 row sets for one that cannot).
struct BoundedShape {
    std::size_t rowSets = 0;
    int ages = 0;
};
BoundedShape ShapeOf(const SimulatorTables& t) {
    const int n = t.gwNumSmokingGrps;
    if (t.gdCPDProbs == nullptr || n < 1 || n > kMaxBoundedCategories) return {};
    const int ages = t.giCPDCohortStride / n;
    if (ages < 1 || static_cast<long long>(ages) * n != t.giCPDCohortStride) return {};
    return {static_cast<std::size_t>(t.gwNumRaces) * t.gwNumSexes * t.gwNumCohorts, ages};
}

}  // namespace

void StayBounds(const double* lastYear, const double* thisYear, int n, int lastCategory,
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
    delete[] t.gaCPDStayBoundsState;
    t.gfCPDStayBounds = nullptr;
    t.gaCPDStayBoundsState = nullptr;
}

void PrepareStayBounds(SimulatorTables& t) {
    DropStayBounds(t);
    const BoundedShape shape = ShapeOf(t);
    if (shape.rowSets == 0) return;
    // The bounds only save time: a table too large for them is coupled as it
    // is. Their pages are touched only as pairs are worked out.
    const std::size_t pairs = shape.rowSets * static_cast<std::size_t>(t.giCPDCohortStride);
    float* bounds = new (std::nothrow) float[2 * pairs];
    // Value-initialised: every state kNotWorkedOut (0), set in one sweep.
    static_assert(kNotWorkedOut == 0, "the states start as zeros");
    auto* states = new (std::nothrow) std::atomic<unsigned char>[pairs]();
    if (bounds == nullptr || states == nullptr) {
        delete[] bounds;
        delete[] states;
        return;
    }
    t.gfCPDStayBounds = bounds;
    t.gaCPDStayBoundsState = states;
}

RowSetBounds RowSetStayBounds(const SimulatorTables& t, std::size_t rowSet) {
    if (t.gaCPDStayBoundsState == nullptr) return {nullptr, nullptr};
    const std::size_t first = rowSet * t.giCPDCohortStride;
    return {t.gfCPDStayBounds + 2 * first, t.gaCPDStayBoundsState + first};
}

bool WorkOutPair(const RowSetBounds& set, const double* rows, int ages, int n, int p, int i) {
    const std::ptrdiff_t pair = static_cast<std::ptrdiff_t>(p) * ages + i;
    unsigned char expected = kNotWorkedOut;
    if (!set.states[pair].compare_exchange_strong(expected, kBeingWorkedOut,
                                                  std::memory_order_acquire)) {
        return expected == kWorkedOut;
    }
    StayBounds(rows + (i - 1) * n, rows + i * n, n, p, set.bounds + 2 * pair);
    set.states[pair].store(kWorkedOut, std::memory_order_release);
    return true;
}

}  // namespace cpd
