#include "rinterface/cpd_text_column.h"

#include "run/cpd_text.h"

namespace {

constexpr std::size_t kStagingWords = std::size_t{1} << 17;
constexpr std::size_t kStagedTexts = std::size_t{1} << 14;
// How many texts ahead of the one stored its index slot, then the key and the
// string's header (which storing the string updates) the slot holds, are
// fetched: each enough to cover a wait on main memory.
constexpr std::size_t kSlotsAhead = 24;
constexpr std::size_t kHeldAhead = 12;

}  // namespace

CpdTextColumn::CpdTextColumn(R_xlen_t rows)
    : texts_(rows),
      staging_(new std::uint64_t[kStagingWords]),
      text_(new char[kCpdTextCapacity]),
      entries_(new Entry[kStagedTexts]) {}

std::uint64_t* CpdTextColumn::Reserve() {
    if (kStagingWords - used_ < static_cast<std::size_t>(kCpdTextKeyCapacity) ||
        entryCount_ == kStagedTexts) {
        Flush();
    }
    return staging_.get() + used_;
}

void CpdTextColumn::Commit(R_xlen_t row, int words) {
    if (words <= 0) return;  // the row keeps its empty text
    const std::uint64_t* key = staging_.get() + used_;
    entries_[entryCount_++] = Entry{row, used_, words, CharsxpIndex::Hash(key, words)};
    used_ += static_cast<std::size_t>(words);
}

void CpdTextColumn::Flush() {
    if (entryCount_ == 0) return;
    index_.Reserve(entryCount_, used_);
    Rcpp::unwindProtect(&CpdTextColumn::StoreBatch, this);
    entryCount_ = 0;
    used_ = 0;
}

Rcpp::CharacterVector CpdTextColumn::Column() {
    Flush();
    return texts_;
}

SEXP CpdTextColumn::StoreBatch(void* column) {
    // Nothing in here throws: no C++ exception may cross R's frames.
    auto* self = static_cast<CpdTextColumn*>(column);
    SEXP texts = self->texts_;
    const std::uint64_t* staging = self->staging_.get();
    char* text = self->text_.get();
    const Entry* entries = self->entries_.get();
    CharsxpIndex& index = self->index_;
    const std::size_t count = self->entryCount_;
    for (std::size_t i = 0; i < count; ++i) {
        // Fetched ahead without being read here (a prefetch never faults): the
        // slot, then the key and the header of the string it holds.
        if (i + kSlotsAhead < count) {
            const void* slot = index.SlotAddress(entries[i + kSlotsAhead].hash);
            if (slot != nullptr) __builtin_prefetch(slot);
        }
        if (i + kHeldAhead < count) {
            const CharsxpIndex::Held held = index.FirstHeld(entries[i + kHeldAhead].hash);
            if (held.string != nullptr) {
                __builtin_prefetch(held.key);
                __builtin_prefetch(held.string);
            }
        }
        const Entry& e = entries[i];
        const std::uint64_t* key = staging + e.offset;
        SEXP string = index.Find(e.hash, key, e.words);
        if (string == nullptr) {
            string = Rf_mkCharLenCE(text, ComposeCpdText(key, e.words, text), CE_UTF8);
            index.Insert(e.hash, key, e.words, string);
        }
        SET_STRING_ELT(texts, e.row, string);
    }
    return R_NilValue;
}
