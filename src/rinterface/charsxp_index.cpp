#include "rinterface/charsxp_index.h"

#include <algorithm>
#include <cstring>

namespace {

// 2^22 slots (64 MB) hold two million distinct texts, and 2^24 words (128 MB)
// their strings and keys; later ones are made by R alone.
constexpr std::size_t kMaxSlots = std::size_t{1} << 22;
constexpr std::size_t kMinSlots = std::size_t{1} << 12;
constexpr std::size_t kMaxEntryWords = std::size_t{1} << 24;

constexpr std::uint64_t kMultiplier1 = 0x9e3779b97f4a7c15ULL;
constexpr std::uint64_t kMultiplier2 = 0xbf58476d1ce4e5b9ULL;

std::uint64_t Mix(std::uint64_t h) {
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ULL;
    h ^= h >> 33;
    return h;
}

SEXP StringOf(std::uint64_t word) {
    SEXP string;
    std::memcpy(&string, &word, sizeof string);
    return string;
}

std::uint64_t WordOf(SEXP string) {
    std::uint64_t word = 0;
    std::memcpy(&word, &string, sizeof string);
    return word;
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
    const std::size_t wantedWords = std::min(kMaxEntryWords, entries_.size() + strings + words);
    if (entries_.capacity() < wantedWords) {
        entries_.reserve(std::max(wantedWords, std::min(kMaxEntryWords, 2 * entries_.capacity())));
    }
    std::size_t wanted = slots_.empty() ? kMinSlots : slots_.size();
    while (wanted < kMaxSlots && wanted < 2 * (count_ + strings)) wanted *= 2;
    if (wanted == slots_.size()) return;
    std::vector<Slot> old(wanted, Slot{0, 0, 0});
    old.swap(slots_);
    for (const Slot& s : old) {
        if (s.words == 0) continue;
        std::size_t k = SlotOf(s.hash);
        while (slots_[k].words != 0) k = Next(k);
        slots_[k] = s;
    }
}

SEXP CharsxpIndex::Find(std::uint64_t hash, const std::uint64_t* key, int words) const {
    if (slots_.empty()) return nullptr;
    for (std::size_t k = SlotOf(hash); slots_[k].words != 0; k = Next(k)) {
        const Slot& s = slots_[k];
        if (s.hash != hash || s.words != static_cast<std::uint32_t>(words)) continue;
        // Keys are a few words: compared in place rather than by a library call.
        const std::uint64_t* entry = entries_.data() + s.entry;
        const std::uint64_t* held = entry + 1;
        int same = 0;
        while (same < words && held[same] == key[same]) ++same;
        if (same == words) return StringOf(entry[0]);
    }
    return nullptr;
}

void CharsxpIndex::Insert(std::uint64_t hash, const std::uint64_t* key, int words, SEXP string) {
    const std::size_t used = entries_.size();
    const std::size_t size = 1 + static_cast<std::size_t>(words);
    if (2 * (count_ + 1) > slots_.size() || entries_.capacity() - used < size) return;
    entries_.push_back(WordOf(string));
    entries_.insert(entries_.end(), key, key + words);
    std::size_t k = SlotOf(hash);
    while (slots_[k].words != 0) k = Next(k);
    slots_[k] = Slot{hash, static_cast<std::uint32_t>(used), static_cast<std::uint32_t>(words)};
    ++count_;
}
