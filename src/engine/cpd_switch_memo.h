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
#include <cstddef>
#include <cstdint>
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
        // SwitchCategory(rows + (i - 1) n, rows + i n, n, lastCategory, u) for
        // these rows (0 < i < numAges).
        int SwitchCategory(int i, int lastCategory, double u) {
            const std::size_t slot = static_cast<std::size_t>(i) * n_ + lastCategory;
            double* thresholds = thresholds_.data() + slot * n_;
            if (stamps_[slot] != generation_) {
                const double* thisYear = rows_ + static_cast<std::ptrdiff_t>(i) * n_;
                SwitchThresholds(thisYear - n_, thisYear, n_, lastCategory, thresholds);
                stamps_[slot] = generation_;
            }
            return CountBelow(thresholds, n_, u);
        }

      private:
        friend class SwitchMemo;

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
