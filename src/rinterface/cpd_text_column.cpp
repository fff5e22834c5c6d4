#include "rinterface/cpd_text_column.h"

#include "rinterface/cpd_text.h"

namespace {

constexpr std::size_t kStagingBytes = std::size_t{1} << 20;
constexpr std::size_t kStagedTexts = std::size_t{1} << 14;
// How many texts ahead of the one stored its index slot, and then the string
// the slot holds, are fetched: enough to cover a wait on main memory.
constexpr std::size_t kSlotsAhead = 16;
constexpr std::size_t kStringsAhead = 8;

void PrefetchString(SEXP string, int length) {
    // The header (a few words) and the characters after it, without reading
    // any of them: a prefetch never faults.
    constexpr int kHeaderAllowance = 64;
    const char* bytes = reinterpret_cast<const char*>(string);
    const int end = kHeaderAllowance + length;
    for (int offset = 0; offset < end; offset += 64) __builtin_prefetch(bytes + offset);
}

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
    const char* text = staging_.get() + used_;
    entries_[entryCount_++] = Entry{row, used_, length, CharsxpIndex::Hash(text, length)};
    used_ += static_cast<std::size_t>(length);
}

void CpdTextColumn::Flush() {
    if (entryCount_ == 0) return;
    index_.Reserve(entryCount_);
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
    const Entry* entries = self->entries_.get();
    CharsxpIndex& index = self->index_;
    const std::size_t count = self->entryCount_;
    for (std::size_t i = 0; i < count; ++i) {
        if (i + kSlotsAhead < count) index.PrefetchSlot(entries[i + kSlotsAhead].hash);
        if (i + kStringsAhead < count) {
            const Entry& ahead = entries[i + kStringsAhead];
            const SEXP seen = index.Peek(ahead.hash);
            if (seen != nullptr) PrefetchString(seen, ahead.length);
        }
        const Entry& e = entries[i];
        const char* text = staging + e.offset;
        SEXP string = index.Find(e.hash, text, e.length);
        if (string == nullptr) {
            string = Rf_mkCharLenCE(text, e.length, CE_UTF8);
            index.Insert(e.hash, string);
        }
        SET_STRING_ELT(texts, e.row, string);
    }
    return R_NilValue;
}
