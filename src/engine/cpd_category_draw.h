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
// and its column still have, never negative) and counts the categories whose
// cumulative probability given last year's category lies strictly below u.
//
// Only the rows up to last year's category are needed, so the coupling keeps
// one running remainder per row and per column (`columnLeft`, numCategories
// entries of scratch) instead of the whole matrix; each remainder is reduced
// cell by cell in the same order as summing the matrix would, so the sums are
// bit for bit those of the full matrix. A negative or NaN cell becomes 0 in a
// form the compiler makes branch-free; it may turn a -0 cell into +0, which no
// comparison can tell apart.
//
// The coupling skips only cells the rule fills with +0, which leave every
// remainder and sum as they are: the rest of a row with nothing left (zero,
// negative or NaN), and columns with nothing left (zero or negative; a NaN
// column still takes a row's remainder).
inline int SwitchCategory(const double* lastYear, const double* thisYear, int numCategories,
                          int lastCategory, double u, double* columnLeft) {
    const double given = lastYear[lastCategory];
    const double weight = (given != 0.0) ? 1.0 / given : 0.0;
    for (int k = 0; k < numCategories; ++k) columnLeft[k] = thisYear[k];
    int open = 0;  // the columns before it have nothing left
    for (int j = 0; j < lastCategory; ++j) {
        double rowLeft = lastYear[j];
        for (int k = open; k < numCategories && rowLeft > 0.0; ++k) {
            double cell = std::min(rowLeft, columnLeft[k]);
            cell = cell > 0.0 ? cell : 0.0;
            rowLeft = rowLeft - cell;
            columnLeft[k] = columnLeft[k] - cell;
        }
        while (open < numCategories && columnLeft[open] <= 0.0) ++open;
    }
    // A +0 cell adds 0 × weight to the sum, which keeps it only while the
    // weight is finite (an infinite one, from a subnormal probability, makes it NaN).
    const bool zeroCellsKeepSum = std::isfinite(weight);
    double rowLeft = given;
    double cumulative = 0.0;
    int below = 0;
    int k = 0;
    if (zeroCellsKeepSum) {
        below = open * (cumulative < u);
        k = open;
    }
    for (; k < numCategories; ++k) {
        double cell = std::min(rowLeft, columnLeft[k]);
        cell = cell > 0.0 ? cell : 0.0;
        rowLeft = rowLeft - cell;
        cumulative = cumulative + cell * weight;
        below += cumulative < u;
        if (zeroCellsKeepSum && !(rowLeft > 0.0)) {
            below += (numCategories - 1 - k) * (cumulative < u);
            break;
        }
    }
    return below;
}

}  // namespace cpd

#endif
