// Category draws of the cigarettes-per-day algorithm: the first smoking year from
// that year's distribution, each later year conditional on last year's category.
#ifndef VELMORA_ENGINE_CPD_CATEGORY_DRAW_H
#define VELMORA_ENGINE_CPD_CATEGORY_DRAW_H

#include <algorithm>
#include <cmath>

namespace cpd {

// Number of categories whose cumulative probability lies strictly below u.
inline int MarginalCategory(const double* dist, int numCategories, double u) {
    double cumulative = 0.0;
    int below = 0;
    for (int k = 0; k < numCategories; ++k) {
        cumulative = cumulative + dist[k];
        below += cumulative < u;
    }
    return below;
}

// Couples last year's distribution with this year's by the north-west-corner
// rule (categories paired in rank order, each cell the smaller of what its row
// and its column still have, never negative), row by row.
//
// Only the cells the rule does not fill with +0 matter (a +0 cell changes no
// remainder and no sum). Such cells form a staircase: a row gives to the first
// column that still has something left until the row or the column runs out.
// So the coupling keeps one open column with its remainder; the columns before
// it have nothing left (zero or negative) and the ones after it are untouched.
// Each remainder is reduced cell by cell in the same order as filling the whole
// matrix would, so the sums are bit for bit those of the full matrix. A row
// with nothing left is zero, negative or NaN; a NaN column still takes a row's
// remainder. A negative or NaN cell becomes 0 in a form the compiler makes
// branch-free; it may turn a -0 cell into +0, which no comparison can tell
// apart.
class Staircase {
  public:
    Staircase(const double* thisYear, int numCategories)
        : thisYear_(thisYear), n_(numCategories), openLeft_(thisYear[0]) {}

    // Fills the next row of last year, whose probability is `rowLeft`.
    void Pass(double rowLeft) {
        if (open_ == n_) return;
        while (rowLeft > 0.0) {
            double cell = std::min(rowLeft, openLeft_);
            cell = cell > 0.0 ? cell : 0.0;
            rowLeft = rowLeft - cell;
            openLeft_ = openLeft_ - cell;
            if (openLeft_ <= 0.0) {
                if (++open_ == n_) break;
                openLeft_ = thisYear_[open_];
            }
        }
    }

    // Passes the cumulative probabilities of the next row (`given`, the row's
    // probability, is its category's) given that row, to `emit`, in category
    // order, as runs: emit(count, cumulative) stands for `count` consecutive
    // categories with that cumulative probability. The counts add up to the
    // number of categories. The row is not filled.
    template <typename Emit>
    void Cumulatives(double given, Emit&& emit) const {
        const double weight = (given != 0.0) ? 1.0 / given : 0.0;
        // An infinite weight (from a subnormal probability) or a NaN one makes
        // every sum infinite or NaN, never below any u: a +0 cell times it is
        // NaN, and a positive cell needs a positive probability, so an infinity
        // is +inf. All of them are reported as +inf, which no u exceeds either.
        if (!std::isfinite(weight)) {
            emit(n_, HUGE_VAL);
            return;
        }
        // +0 cells in the columns with nothing left, which keep the sum at 0;
        // once the row runs out, +0 cells that keep the sum.
        double rowLeft = given;
        double cumulative = 0.0;
        emit(open_, cumulative);
        for (int k = open_; k < n_; ++k) {
            double cell = std::min(rowLeft, k == open_ ? openLeft_ : thisYear_[k]);
            cell = cell > 0.0 ? cell : 0.0;
            rowLeft = rowLeft - cell;
            cumulative = cumulative + cell * weight;
            emit(1, cumulative);
            if (!(rowLeft > 0.0)) {
                emit(n_ - 1 - k, cumulative);
                break;
            }
        }
    }

  private:
    const double* thisYear_;
    int n_;
    int open_ = 0;
    double openLeft_;
};

// Number of categories whose cumulative probability given last year's category
// lies strictly below u. Only the rows up to last year's category are needed.
inline int SwitchCategory(const double* lastYear, const double* thisYear, int numCategories,
                          int lastCategory, double u) {
    Staircase staircase(thisYear, numCategories);
    for (int j = 0; j < lastCategory; ++j) staircase.Pass(lastYear[j]);
    int below = 0;
    staircase.Cumulatives(lastYear[lastCategory],
                          [&](int count, double cumulative) { below += count * (cumulative < u); });
    return below;
}

// The cumulative probabilities given last year's category, one per category,
// into `thresholds`: SwitchCategory(..., u) is the number of them strictly
// below u, for every u.
inline void SwitchThresholds(const double* lastYear, const double* thisYear, int numCategories,
                             int lastCategory, double* thresholds) {
    Staircase staircase(thisYear, numCategories);
    for (int j = 0; j < lastCategory; ++j) staircase.Pass(lastYear[j]);
    staircase.Cumulatives(lastYear[lastCategory], [&](int count, double cumulative) {
        thresholds = std::fill_n(thresholds, count, cumulative);
    });
}

}  // namespace cpd

#endif
