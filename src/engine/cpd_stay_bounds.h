// The stay bounds of the cigarettes-per-day category switch
// (SimulatorTables::gfCPDStayBounds): for every CPD row set (race, sex,
// cohort), last category p and CPD age, a pair of floats inside the uniforms
// for which the smoker stays in p. A smoker nearly always stays in last year's
// category, and a uniform strictly inside the pair decides that with two
// comparisons; any other uniform (a move, or one within a float's rounding of a
// threshold) couples the two years of distributions (cpd::SwitchCategory), so
// the categories are those of the coupling for every uniform.
//
// A row set's bounds are worked out from its final cells the first time a
// smoker of it needs them, by whichever thread that is, so that loading a table
// costs nothing and a run pays only for the row sets its persons have. The
// bounds are published with a state per row set; a thread that finds another
// one still working a row set out couples that person's switches itself, and
// no thread ever waits.
//
// Layout: the CPD table's, with each (age, category) cell replaced by the pair
// of that age and that last category, last category outside the ages:
// [race][sex][cohort][last category][CPD age][2]. A row set's pairs thus begin at
// twice its offset in the CPD table, and a smoker who stays walks consecutive
// pairs, a quarter of the bytes of the distributions they stand for.
#ifndef VELMORA_ENGINE_CPD_STAY_BOUNDS_H
#define VELMORA_ENGINE_CPD_STAY_BOUNDS_H

#include <cstddef>

#include "engine/cpd_category_draw.h"
#include "engine/simulator_tables.h"

namespace cpd {

// Tables with more categories have no stay bounds: every switch couples.
constexpr int kMaxBoundedCategories = 8;

// Makes room for the stay bounds of the table's CPD cells as they are now,
// none worked out yet (the cells must not change any more); a table without
// cells, or with more categories than are bounded, has none.
void PrepareStayBounds(SimulatorTables& tables);

// Forgets the stay bounds, for a table whose cells are about to change.
void DropStayBounds(SimulatorTables& tables);

// The stay bounds of row set `rowSet` ((race * sexes + sex) * cohorts +
// cohort), worked out now if no thread has yet; null for a table without stay
// bounds, or while another thread works them out.
const float* RowSetStayBounds(const SimulatorTables& tables, std::size_t rowSet);

// The stay bounds of every last category p for the switch from `lastYear` to
// `thisYear`, into bounds[2 * p] and bounds[2 * p + 1]: for every u with
// bounds[2 * p] < u && u <= bounds[2 * p + 1], SwitchCategory(lastYear,
// thisYear, n, p, u), limited to the last category (n - 1), is p.
void StayBounds(const double* lastYear, const double* thisYear, int n, float* bounds);

// The categories of CPD ages first + 1 .. last (none when last <= first) into
// `categories`, each age's from the one before (`previous` at `first`) and the
// next value of `draws`. `rows` are the person's CPD rows (n per age) and
// `bounds` their stay bounds (the table's at twice the rows' offset), `ages`
// the number of CPD ages.
template <typename Draws>
inline void WalkStayBounds(const double* rows, const float* bounds, int ages, int n, int first,
                           int last, int previous, Draws& draws, int* categories) {
    for (int i = first + 1; i <= last; ++i) {
        const double u = draws.Next();
        const float* stay = bounds + 2 * (static_cast<std::ptrdiff_t>(previous) * ages + i);
        int c = previous;
        if (!(stay[0] < u && u <= stay[1])) {
            const double* thisYear = rows + static_cast<std::ptrdiff_t>(i) * n;
            c = SwitchCategory(thisYear - n, thisYear, n, previous, u);
            if (c >= n) c = n - 1;
        }
        categories[i] = c;
        previous = c;
    }
}

}  // namespace cpd

#endif
