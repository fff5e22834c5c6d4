#include "rinterface/cpd_text_column.h"

#include "run/cpd_text.h"

namespace {

// How many texts ahead of the one stored its index slot, then the key and the
// string's header (which storing the string updates) the slot holds, are
// fetched: each enough to cover a wait on main memory.
constexpr std::size_t kSlotsAhead = 24;
constexpr std::size_t kHeldAhead = 12;

}  // namespace

CpdTextColumn::CpdTextColumn(R_xlen_t rows) : texts_(rows), text_(new char[kCpdTextCapacity]) {}

void CpdTextColumn::Store(const CpdKeyBatch& batch) {
    if (batch.Entries().empty()) return;
    index_.Reserve(batch.Entries().size(), batch.UsedWords());
    Storing storing{this, &batch};
    Rcpp::unwindProtect(&CpdTextColumn::StoreBatch, &storing);
}

SEXP CpdTextColumn::StoreBatch(void* what) {
    // Nothing in here throws: no C++ exception may cross R's frames.
    const Storing& storing = *static_cast<const Storing*>(what);
    CpdTextColumn* self = storing.column;
    SEXP texts = self->texts_;
    const std::uint64_t* words = storing.batch->Words();
    char* text = self->text_.get();
    const std::vector<CpdKeyBatch::Entry>& entries = storing.batch->Entries();
    CharsxpIndex& index = self->index_;
    const std::size_t count = entries.size();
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
        const CpdKeyBatch::Entry& e = entries[i];
        const std::uint64_t* key = words + e.offset;
        SEXP string = index.Find(e.hash, key, e.words);
        if (string == nullptr) {
            string = Rf_mkCharLenCE(text, ComposeCpdText(key, e.words, text), CE_UTF8);
            index.Insert(e.hash, key, e.words, string);
        }
        SET_STRING_ELT(texts, static_cast<R_xlen_t>(e.row), string);
    }
    return R_NilValue;
}
