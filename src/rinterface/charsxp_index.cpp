/*
 * Maps word keys to R strings in an open-addressing table with linear probing; the key words lie
 * in one shared array, which slots refer to by offset. Reserve has to come before Insert, since it
 * alone grows either array and Insert drops a string that does not fit. Entries are not removed,
 * so a probe may stop at the first empty slot.
 */
#include "rinterface/charsxp_index.h"

#include <algorithm>

namespace {

// 2^22 slots (96 MB) hold two million distinct texts, and 2^24 words (128 MB)
// their keys; later ones are made by R alone.
constexpr std::size_t kMaxSlots = std::size_t{1} << 22;
constexpr std::size_t kMinSlots = std::size_t{1} << 12;
constexpr std::size_t kMaxKeyWords = std::size_t{1} << 24;

constexpr std::uint64_t kMultiplier1 = 0x9e3779b97f4a7c15ULL;
constexpr std::uint64_t kMultiplier2 = 0xbf58476d1ce4e5b9ULL;

// SlotOf keeps only the low bits of a hash, so the shifts bring the high bits down into them.
std::uint64_t Mix(std::uint64_t h) {
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ULL;
    h ^= h >> 33;
    return h;
}

}  // namespace

std::uint64_t CharsxpIndex::Hash(const std::uint64_t* key, int words) {
    // Two independent chains over alternate words, so the multiplications overlap.
    std::uint64_t a = kMultiplier1 ^ static_cast<std::uint64_t>(words);
    std::uint64_t b = kMultiplier2;
    int i = 0;
    for (; i + 2 <= words; i += 2) {
        a = (a ^ key[i]) * kMultiplier1;
        b = (b ^ key[i + 1]) * kMultiplier2;
    }
    if (i < words) a = (a ^ key[i]) * kMultiplier1;
    return Mix(a ^ ((b << 29) | (b >> 35)));
}

void CharsxpIndex::Reserve(std::size_t strings, std::size_t words) {
    const std::size_t wantedWords = std::min(kMaxKeyWords, keys_.size() + words);
    if (keys_.capacity() < wantedWords) {
        keys_.reserve(std::max(wantedWords, std::min(kMaxKeyWords, 2 * keys_.capacity())));
    }
    // Doubling keeps the size a power of two, which the masks in SlotOf and Next need: 3000
    // strings in an empty index take it from 4096 to 8192 slots.
    std::size_t wanted = slots_.empty() ? kMinSlots : slots_.size();
    while (wanted < kMaxSlots && wanted < 2 * (count_ + strings)) wanted *= 2;
    if (wanted == slots_.size()) return;
    std::vector<Slot> old(wanted, Slot{0, nullptr, 0, 0});
    old.swap(slots_);
    // The stored hash places each slot again without its key being read; offsets into keys_ hold
    // even if that array has moved.
    for (const Slot& s : old) {
        if (s.string == nullptr) continue;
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
    // At most half the slots fill, so every probe meets an empty one: with 4096 slots the 2049th
    // string is refused. An index without slots refuses here too.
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
