#include "rinterface/cpd_text_column.h"

#include "rinterface/cpd_text.h"

namespace {

constexpr std::size_t kStagingBytes = std::size_t{1} << 20;
constexpr std::size_t kStagedTexts = std::size_t{1} << 14;

}  // namespace

CpdTextColumn::CpdTextColumn(R_xlen_t rows)
    : texts_(rows), staging_(new char[kStagingBytes]), entries_(new Entry[kStagedTexts]) {}

char* CpdTextColumn::Reserve() {
    if (kStagingBytes - used_ < static_cast<std::size_t>(kCpdTextCapacity) ||
        entryCount_ == kStagedTexts) {
        Flush();
    }
    return staging_.get() + used_;
}

void CpdTextColumn::Commit(R_xlen_t row, int length) {
    if (length <= 0) return;  // the row keeps its empty text
    entries_[entryCount_++] = Entry{row, used_, length};
    used_ += static_cast<std::size_t>(length);
}

void CpdTextColumn::Flush() {
    if (entryCount_ == 0) return;
    Rcpp::unwindProtect(&CpdTextColumn::StoreBatch, this);
    entryCount_ = 0;
    used_ = 0;
}

Rcpp::CharacterVector CpdTextColumn::Column() {
    Flush();
    return texts_;
}

SEXP CpdTextColumn::StoreBatch(void* column) {
    // Only R API calls in here: no C++ exception may cross R's frames.
    auto* self = static_cast<CpdTextColumn*>(column);
    SEXP texts = self->texts_;
    const char* staging = self->staging_.get();
    for (std::size_t i = 0; i < self->entryCount_; ++i) {
        const Entry& e = self->entries_[i];
        SET_STRING_ELT(texts, e.row, Rf_mkCharLenCE(staging + e.offset, e.length, CE_UTF8));
    }
    return R_NilValue;
}
