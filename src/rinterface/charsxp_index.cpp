#include "rinterface/charsxp_index.h"

#include <cstring>

namespace {

// 2^22 slots (64 MB) hold two million distinct texts; later ones are made by R
// alone.
constexpr std::size_t kMaxSlots = std::size_t{1} << 22;
constexpr std::size_t kMinSlots = std::size_t{1} << 12;

constexpr std::uint64_t kMultiplier1 = 0x9e3779b97f4a7c15ULL;
constexpr std::uint64_t kMultiplier2 = 0xbf58476d1ce4e5b9ULL;

std::uint64_t Word(const char* bytes) {
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

std::uint64_t Mix(std::uint64_t h) {
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ULL;
    h ^= h >> 33;
    return h;
}

}  // namespace

std::uint64_t CharsxpIndex::Hash(const char* text, int length) {
    // Two independent chains over alternate words, so the multiplications overlap.
    std::uint64_t a = kMultiplier1 ^ static_cast<std::uint64_t>(length);
    std::uint64_t b = kMultiplier2;
    int i = 0;
    for (; i + 16 <= length; i += 16) {
        a = (a ^ Word(text + i)) * kMultiplier1;
        b = (b ^ Word(text + i + 8)) * kMultiplier2;
    }
    if (i < length) {
        char tail[16] = {};
        std::memcpy(tail, text + i, static_cast<std::size_t>(length - i));
        a = (a ^ Word(tail)) * kMultiplier1;
        b = (b ^ Word(tail + 8)) * kMultiplier2;
    }
    return Mix(a ^ ((b << 29) | (b >> 35)));
}

void CharsxpIndex::Reserve(std::size_t more) {
    std::size_t wanted = slots_.empty() ? kMinSlots : slots_.size();
    while (wanted < kMaxSlots && wanted < 2 * (count_ + more)) wanted *= 2;
    if (wanted == slots_.size()) return;
    std::vector<Slot> old(wanted, Slot{0, nullptr});
    old.swap(slots_);
    for (const Slot& s : old) {
        if (s.string == nullptr) continue;
        std::size_t k = SlotOf(s.hash);
        while (slots_[k].string != nullptr) k = (k + 1) & (slots_.size() - 1);
        slots_[k] = s;
    }
}

void CharsxpIndex::PrefetchSlot(std::uint64_t hash) const {
    if (!slots_.empty()) __builtin_prefetch(&slots_[SlotOf(hash)]);
}

SEXP CharsxpIndex::Peek(std::uint64_t hash) const {
    if (slots_.empty()) return nullptr;
    for (std::size_t k = SlotOf(hash); slots_[k].string != nullptr;
         k = (k + 1) & (slots_.size() - 1)) {
        if (slots_[k].hash == hash) return slots_[k].string;
    }
    return nullptr;
}

SEXP CharsxpIndex::Find(std::uint64_t hash, const char* text, int length) const {
    if (slots_.empty()) return nullptr;
    for (std::size_t k = SlotOf(hash); slots_[k].string != nullptr;
         k = (k + 1) & (slots_.size() - 1)) {
        const SEXP s = slots_[k].string;
        if (slots_[k].hash == hash && LENGTH(s) == length &&
            std::memcmp(CHAR(s), text, static_cast<std::size_t>(length)) == 0) {
            return s;
        }
    }
    return nullptr;
}

void CharsxpIndex::Insert(std::uint64_t hash, SEXP string) {
    if (2 * (count_ + 1) > slots_.size()) return;
    std::size_t k = SlotOf(hash);
    while (slots_[k].string != nullptr) k = (k + 1) & (slots_.size() - 1);
    slots_[k] = Slot{hash, string};
    ++count_;
}
