/*
 * An open-addressed table with linear probing, its keys packed into one word vector. Reserve does
 * all the growing, Insert fills only the room that leaves, and Find probes to the first empty
 * slot. No entry is ever removed, so that empty slot proves a key absent.
 */
#include "rinterface/charsxp_index.h"

#include <algorithm>

namespace {

// 2^22 slots (96 MB) hold two million distinct texts, and 2^24 words (128 MB)
// their keys; later ones are made by R alone.
constexpr std::size_t kMaxSlots = std::size_t{1} << 22;
constexpr std::size_t kMinSlots = std::size_t{1} << 12;
// Keeps every key offset within the 32 bits of Slot::key.
constexpr std::size_t kMaxKeyWords = std::size_t{1} << 24;

}  // namespace

void CharsxpIndex::Reserve(std::size_t strings, std::size_t words) {
    const std::size_t wantedWords = std::min(kMaxKeyWords, keys_.size() + words);
    if (keys_.capacity() < wantedWords) {
        // At least doubles, up to the limit, so that many small reservations do not each copy the
        // keys.
        keys_.reserve(std::max(wantedWords, std::min(kMaxKeyWords, 2 * keys_.capacity())));
    }
    std::size_t wanted = slots_.empty() ? kMinSlots : slots_.size();
    while (wanted < kMaxSlots && wanted < 2 * (count_ + strings)) wanted *= 2;
    if (wanted == slots_.size()) return;
    std::vector<Slot> old(wanted, Slot{0, nullptr, 0, 0});
    old.swap(slots_);
    for (const Slot& s : old) {
        if (s.string == nullptr) continue;
        // The slot depends on the table size, so each entry is placed again from its stored hash;
        // key offsets stay valid.
        std::size_t k = SlotOf(s.hash);
        while (slots_[k].string != nullptr) k = Next(k);
        slots_[k] = s;
    }
}

SEXP CharsxpIndex::Find(std::uint64_t hash, const std::uint64_t* key, int words) const {
    if (slots_.empty()) return nullptr;
    for (std::size_t k = SlotOf(hash); slots_[k].string != nullptr; k = Next(k)) {
        const Slot& s = slots_[k];
        if (s.hash != hash || s.words != static_cast<std::uint32_t>(words)) continue;
        // Keys are a few words: compared in place rather than by a library call.
        const std::uint64_t* held = keys_.data() + s.key;
        int same = 0;
        while (same < words && held[same] == key[same]) ++same;
        if (same == words) return s.string;
    }
    return nullptr;
}

void CharsxpIndex::Insert(std::uint64_t hash, const std::uint64_t* key, int words, SEXP string) {
    const std::size_t used = keys_.size();
    // Of 4096 slots the 2049th string is refused (4098 > 4096), so probes always meet an empty
    // slot. Equal keys are not looked for: a repeat would take a second slot.
    if (2 * (count_ + 1) > slots_.size() ||
        keys_.capacity() - used < static_cast<std::size_t>(words)) {
        return;
    }
    keys_.insert(keys_.end(), key, key + words);
    std::size_t k = SlotOf(hash);
    while (slots_[k].string != nullptr) k = Next(k);
    slots_[k] =
        Slot{hash, string, static_cast<std::uint32_t>(used), static_cast<std::uint32_t>(words)};
    ++count_;
}
