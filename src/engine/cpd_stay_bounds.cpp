#include "engine/cpd_stay_bounds.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>

namespace cpd {

namespace {

// The states of a row set's stay bounds.
enum : unsigned char { kNotWorkedOut, kBeingWorkedOut, kWorkedOut };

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

void WorkOut(const SimulatorTables& t, std::size_t rowSet, int ages) {
    const int n = t.gwNumSmokingGrps;
    const double* rows = t.gdCPDProbs + rowSet * t.giCPDCohortStride;
    float* bounds = t.gfCPDStayBounds + 2 * rowSet * t.giCPDCohortStride;
    float age[2 * kMaxBoundedCategories];
    for (int i = 0; i < ages; ++i) {
        if (i == 0) {
            // The first age has no last year: nobody switches into it.
            for (int p = 0; p < n; ++p) age[2 * p] = HUGE_VALF, age[2 * p + 1] = -HUGE_VALF;
        } else {
            StayBounds(rows + (i - 1) * n, rows + i * n, n, age);
        }
        for (int p = 0; p < n; ++p) {
            bounds[2 * (p * ages + i)] = age[2 * p];
            bounds[2 * (p * ages + i) + 1] = age[2 * p + 1];
        }
    }
}

}  // namespace

void StayBounds(const double* lastYear, const double* thisYear, int n, float* bounds) {
    double thresholds[kMaxBoundedCategories * kMaxBoundedCategories];
    EverySwitchThreshold(lastYear, thisYear, n, thresholds);
    for (int p = 0; p < n; ++p) {
        // With thresholds that ascend, those below a u are a leading run of
        // them, so the count is p (or, for the last category, at least p)
        // exactly when the threshold before p's is below u and p's own is not:
        // the bounds are those two thresholds, with -inf before the first
        // category and +inf after the last. Otherwise (a NaN among them, say)
        // the bounds hold no u.
        const double* t = thresholds + p * n;
        bool ascending = true;
        for (int k = 1; k < n; ++k) ascending = ascending && t[k - 1] <= t[k];
        const double below = !ascending ? HUGE_VAL : p == 0 ? -HUGE_VAL : t[p - 1];
        const double atOrAbove = !ascending ? -HUGE_VAL : p == n - 1 ? HUGE_VAL : t[p];
        bounds[2 * p] = FloatAtOrAbove(below);
        bounds[2 * p + 1] = FloatAtOrBelow(atOrAbove);
    }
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
    // is. Their pages are touched only when a row set is worked out.
    float* bounds = new (std::nothrow) float[2 * shape.rowSets * t.giCPDCohortStride];
    auto* states = new (std::nothrow) std::atomic<unsigned char>[shape.rowSets];
    if (bounds == nullptr || states == nullptr) {
        delete[] bounds;
        delete[] states;
        return;
    }
    for (std::size_t set = 0; set < shape.rowSets; ++set) {
        states[set].store(kNotWorkedOut, std::memory_order_relaxed);
    }
    t.gfCPDStayBounds = bounds;
    t.gaCPDStayBoundsState = states;
}

const float* RowSetStayBounds(const SimulatorTables& t, std::size_t rowSet) {
    if (t.gaCPDStayBoundsState == nullptr) return nullptr;
    std::atomic<unsigned char>& state = t.gaCPDStayBoundsState[rowSet];
    unsigned char now = state.load(std::memory_order_acquire);
    if (now == kNotWorkedOut &&
        state.compare_exchange_strong(now, kBeingWorkedOut, std::memory_order_acquire)) {
        WorkOut(t, rowSet, ShapeOf(t).ages);
        now = kWorkedOut;
        state.store(kWorkedOut, std::memory_order_release);
    }
    return now == kWorkedOut ? t.gfCPDStayBounds + 2 * rowSet * t.giCPDCohortStride : nullptr;
}

}  // namespace cpd
