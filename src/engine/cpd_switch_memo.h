// Remembers the category switch thresholds of one person's CPD rows for the
// next persons with the same rows (the same table, race, sex and cohort), so a
// run of one cohort couples each age and last category once rather than once
// per person. A person whose rows differ from the previous person's couples
// them directly, as before, and costs nothing more than the comparison of keys.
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

    // Starts a person whose CPD rows (numAges rows of numCategories) begin at
    // `rows` in the CPD table with serial `table`; true when the memo serves
    // this person (the rows are the previous person's).
    bool Begin(unsigned long long table, const double* rows, int numAges, int numCategories) {
        const long long thresholds =
            static_cast<long long>(numAges) * numCategories * numCategories;
        if (table == 0 || numCategories > kMaxCategories || thresholds > kMaxThresholds) {
            table_ = 0;
            return false;
        }
        if (table == table_ && rows == rows_ && numAges == ages_ && numCategories == n_) {
            return true;
        }
        table_ = table;
        rows_ = rows;
        ages_ = numAges;
        n_ = numCategories;
        if (++generation_ == 0) {  // every stamp could be taken for current again
            std::fill(stamps_.begin(), stamps_.end(), 0u);
            generation_ = 1;
        }
        // Grown to the largest table seen and kept: later persons allocate nothing.
        const std::size_t slots = static_cast<std::size_t>(numAges) * numCategories;
        if (stamps_.size() < slots) stamps_.resize(slots, 0u);
        if (thresholds_.size() < static_cast<std::size_t>(thresholds)) {
            thresholds_.resize(static_cast<std::size_t>(thresholds));
        }
        return false;
    }

    // SwitchCategory(rows + (i - 1) n, rows + i n, n, lastCategory, u) for the
    // rows of the person Begin accepted (0 < i < numAges).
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
    unsigned long long table_ = 0;  // 0: no rows remembered
    const double* rows_ = nullptr;
    int ages_ = 0;
    int n_ = 0;
    // A slot (age index, last category) holds thresholds of the current rows
    // when its stamp is the current generation.
    std::uint32_t generation_ = 0;
    std::vector<std::uint32_t> stamps_;
    std::vector<double> thresholds_;
};

}  // namespace cpd

#endif
