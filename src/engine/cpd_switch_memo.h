// Remembers the category switch thresholds of the CPD rows (one table, race,
// sex and cohort) of the last few persons, so that a run of one cohort, or a
// population of few cohorts, couples each age and last category of a cohort
// once rather than once per person. The first person of rows not remembered
// couples them directly, as before, and the rows are remembered from then on in
// place of those used least recently; a population spread over many cohorts
// thus pays little more than a look at the remembered keys.
//
// SwitchThresholds gives thresholds that count below every u exactly as the
// coupling does (cpd_category_draw.h), so the draws are the same either way.
#ifndef VELMORA_ENGINE_CPD_SWITCH_MEMO_H
#define VELMORA_ENGINE_CPD_SWITCH_MEMO_H

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/cpd_category_draw.h"

namespace cpd {

class SwitchMemo {
  public:
    // Tables with more categories, or more thresholds per cohort, always couple.
    static constexpr int kMaxCategories = 8;
    static constexpr long long kMaxThresholds = 1 << 16;
    // How many persons' rows are remembered at once.
    static constexpr int kRemembered = 4;

    // The thresholds of one person's rows, worked out as they are needed.
    class Rows {
      public:
        // The categories of CPD ages first + 1 .. last (none when last <= first;
        // last < numAges) into `categories`, each age's from the one before
        // (`previous` at `first`) and the next value of `draws`: the number of
        // the thresholds of cpd::SwitchCategory below it, limited to the last
        // category.
        //
        // A smoker nearly always stays in last year's category, and whether
        // they stay is two comparisons with the thresholds around it (the
        // stay bounds), when the thresholds ascend. The walk tests those first,
        // and only counts below the rest when the person moves: the processor
        // goes on to the next age as if the person stayed, rather than waiting
        // on the count that gives the next age's thresholds.
        template <typename Draws>
        void Walk(int first, int last, int previous, Draws& draws, int* categories) {
            WalkWith(first, last, previous, draws, categories,
                     std::make_integer_sequence<int, kMaxCategories>());
        }

      private:
        friend class SwitchMemo;

        // Walk with the number of categories, N, known to the compiler.
        template <int N, typename Draws>
        void WalkOf(int first, int last, int previous, Draws& draws, int* categories) {
            const std::uint32_t generation = generation_;
            const std::uint32_t* stamps = stamps_.data();
            const double* stays = stays_.data();
            const double* thresholds = thresholds_.data();
            for (int i = first + 1; i <= last; ++i) {
                const double u = draws.Next();
                const std::size_t slot = static_cast<std::size_t>(i) * N + previous;
                if (stamps[slot] != generation) Fill(slot, i, previous);
                const double* stay = stays + 2 * slot;
                int c = previous;
                if (!(stay[0] < u) || stay[1] < u) {
                    const double* t = thresholds + slot * N;
                    c = 0;
                    for (int k = 0; k < N; ++k) c += t[k] < u;
                    if (c >= N) c = N - 1;
                }
                categories[i] = c;
                previous = c;
            }
        }

        template <typename Draws, int... Counts>
        void WalkWith(int first, int last, int previous, Draws& draws, int* categories,
                      std::integer_sequence<int, Counts...>) {
            (void)((n_ == Counts + 1 &&
                    (WalkOf<Counts + 1>(first, last, previous, draws, categories), true)) ||
                   ...);
        }

        // Works out the thresholds of `slot` (age index i, last category p) for
        // the current rows, and their stay bounds. With thresholds that ascend,
        // those below a u are a leading run of them, so the count is p (or, for
        // the last category, at least p) exactly when the threshold before p's
        // is below u and p's own is not: the bounds are those two thresholds,
        // with -inf before the first category and +inf after the last. Otherwise
        // (a NaN among them, say) the bounds hold no u, and every u is counted.
        void Fill(std::size_t slot, int i, int p) {
            const double* thisYear = rows_ + static_cast<std::ptrdiff_t>(i) * n_;
            double* t = thresholds_.data() + slot * n_;
            SwitchThresholds(thisYear - n_, thisYear, n_, p, t);
            bool ascending = true;
            for (int k = 1; k < n_; ++k) ascending = ascending && t[k - 1] <= t[k];
            double* stay = stays_.data() + 2 * slot;
            stay[0] = !ascending ? HUGE_VAL : p == 0 ? -HUGE_VAL : t[p - 1];
            stay[1] = !ascending ? -HUGE_VAL : p == n_ - 1 ? HUGE_VAL : t[p];
            stamps_[slot] = generation_;
        }

        bool Holds(unsigned long long table, const double* rows, int ages, int n) const {
            return table_ != 0 && table == table_ && rows == rows_ && ages == ages_ && n == n_;
        }

        // Takes on other rows: every slot is stale until worked out again.
        void Remember(unsigned long long table, const double* rows, int ages, int n) {
            table_ = table;
            rows_ = rows;
            ages_ = ages;
            n_ = n;
            if (++generation_ == 0) {  // every stamp could pass for current again
                std::fill(stamps_.begin(), stamps_.end(), 0u);
                generation_ = 1;
            }
            // Grown to the largest rows seen and kept: later persons allocate nothing.
            const std::size_t slots = static_cast<std::size_t>(ages) * n;
            if (stamps_.size() < slots) stamps_.resize(slots, 0u);
            if (stays_.size() < slots * 2) stays_.resize(slots * 2);
            if (thresholds_.size() < slots * n) thresholds_.resize(slots * n);
        }

        unsigned long long table_ = 0;  // 0: no rows
        const double* rows_ = nullptr;
        int ages_ = 0;
        int n_ = 0;
        std::uint64_t lastUse_ = 0;
        // A slot (age index, last category) holds thresholds of the current rows
        // when its stamp is the current generation.
        std::uint32_t generation_ = 0;
        std::vector<std::uint32_t> stamps_;
        std::vector<double> stays_;  // two per slot
        std::vector<double> thresholds_;
    };

    // The remembered thresholds of a person whose CPD rows (numAges rows of
    // numCategories) begin at `rows` in the CPD table with serial `table`, or
    // null when those rows are not remembered: the person then couples
    // directly, and the rows are remembered for the persons after.
    Rows* Begin(unsigned long long table, const double* rows, int numAges, int numCategories) {
        const long long thresholds =
            static_cast<long long>(numAges) * numCategories * numCategories;
        if (table == 0 || numCategories > kMaxCategories || thresholds > kMaxThresholds) {
            return nullptr;
        }
        ++clock_;
        Rows* oldest = &remembered_[0];
        for (Rows& r : remembered_) {
            if (r.Holds(table, rows, numAges, numCategories)) {
                r.lastUse_ = clock_;
                return &r;
            }
            if (r.lastUse_ < oldest->lastUse_) oldest = &r;
        }
        oldest->Remember(table, rows, numAges, numCategories);
        oldest->lastUse_ = clock_;
        return nullptr;
    }

  private:
    Rows remembered_[kRemembered];
    std::uint64_t clock_ = 0;
};

}  // namespace cpd

#endif
