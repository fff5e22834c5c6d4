// The stay bounds of the cigarettes-per-day category switch
// (SimulatorTables::gfCPDStayBounds): for every CPD row set (race, sex,
// cohort), last category p and CPD age, a pair of floats inside the uniforms
// for which the smoker stays in p. A smoker nearly always stays in last year's
// category, and a uniform strictly inside the pair decides that with two
// comparisons; any other uniform (a move, or one within a float's rounding of a
// threshold) couples the two years of distributions (cpd::SwitchCategory), so
// the categories are those of the coupling for every uniform.
//
// A pair is worked out from the final cells the first time a smoker of its row
// set reaches its age from its last category, by whichever thread that is, so
// that loading a table costs nothing and a run pays only for the switches its
// smokers make, at about the cost of coupling each once. The pairs are
// published with a state each; a thread that finds another one still working a
// pair out couples that switch itself, and no thread ever waits.
//
// Layout: the CPD table's, with each (age, category) cell replaced by the pair
// of that age and that last category, last category outside the ages:
// [race][sex][cohort][last category][CPD age][2]. A row set's pairs thus begin at
// twice its offset in the CPD table, and a smoker who stays walks consecutive
// pairs, a quarter of the bytes of the distributions they stand for. The states
// are laid out as the pairs, one byte each.
#ifndef VELMORA_ENGINE_CPD_STAY_BOUNDS_H
#define VELMORA_ENGINE_CPD_STAY_BOUNDS_H

#include <atomic>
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

// The stay bounds of a row set ((race * sexes + sex) * cohorts + cohort) and
// their states, or nulls for a table without stay bounds.
struct RowSetBounds {
    float* bounds;
    std::atomic<unsigned char>* states;
};
RowSetBounds RowSetStayBounds(const SimulatorTables& tables, std::size_t rowSet);

// The states of a pair of stay bounds.
enum : unsigned char { kNotWorkedOut, kBeingWorkedOut, kWorkedOut };

// The stay bounds of `lastCategory` for the switch from `lastYear` to
// `thisYear`: for every u with bounds[0] < u && u <= bounds[1],
// SwitchCategory(lastYear, thisYear, n, lastCategory, u), limited to the last
// category (n - 1), is lastCategory.
void StayBounds(const double* lastYear, const double* thisYear, int n, int lastCategory,
                float* bounds);

// Works out the pair of last category p at CPD age i (at least 1) of the row
// set whose CPD rows are `rows` (n per age, `ages` ages) unless another thread
// has begun to; whether it is worked out.
bool WorkOutPair(const RowSetBounds& set, const double* rows, int ages, int n, int p, int i);

// Whether the pair of last category p at CPD age i is worked out, working it
// out now if no thread has yet; false while another thread works it out.
inline bool PairWorkedOut(const RowSetBounds& set, const double* rows, int ages, int n, int p,
                          int i) {
    const std::ptrdiff_t pair = static_cast<std::ptrdiff_t>(p) * ages + i;
    const unsigned char state = set.states[pair].load(std::memory_order_acquire);
    return state == kWorkedOut || (state == kNotWorkedOut && WorkOutPair(set, rows, ages, n, p, i));
}

// The categories of CPD ages first + 1 .. last (none when last <= first) into
// `categories`, each age's from the one before (`previous` at `first`) and the
// next value of `draws`. `rows` are the person's CPD rows (n per age, `ages`
// ages) and `set` their stay bounds.
template <typename Draws>
inline void WalkStayBounds(const double* rows, const RowSetBounds& set, int ages, int n, int first,
                           int last, int previous, Draws& draws, int* categories) {
    for (int i = first + 1; i <= last; ++i) {
        const double u = draws.Next();
        const float* stay = set.bounds + 2 * (static_cast<std::ptrdiff_t>(previous) * ages + i);
        int c = previous;
        if (!(PairWorkedOut(set, rows, ages, n, previous, i) && stay[0] < u && u <= stay[1])) {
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
