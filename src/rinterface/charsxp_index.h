// The R strings (CHARSXPs) a text column has made, found again by the keys of
// their texts (a few words from which the text is written).
//
// A text met before takes its string from here, without being written again
// and without R's global string cache, whose lookup hashes the text a byte at
// a time and then follows a bucket pointer and a chain into memory as large as
// the session's strings, so that nearly every lookup waits twice on main
// memory. Here a repeat costs a hash of a few words, one slot of a compact table
// and the comparison with the key held, and the caller can fetch the slot and
// the key ahead of use. Every key found is compared with the one asked for word
// for word: the hash only chooses where to look. Equal keys give equal texts,
// so the string returned is the one R's cache holds for the text.
//
// The strings are not protected here: the caller keeps every string it stores
// reachable (in the column it fills) for as long as the index lives.
#ifndef VELMORA_RINTERFACE_CHARSXP_INDEX_H
#define VELMORA_RINTERFACE_CHARSXP_INDEX_H

#include <Rinternals.h>

#include <cstddef>
#include <cstdint>
#include <vector>

class CharsxpIndex {
  public:
    // Room for `strings` more strings with keys of `words` words in all, as far
    // as the size limits allow. Allocates: call it outside R's frames, before
    // the strings come.
    void Reserve(std::size_t strings, std::size_t words);

    // What a lookup of `hash` reads, for the caller to fetch ahead of use:
    // its first slot (null while the index has no slots), then the key and the
    // string of the first slot with `hash` (nulls when there is none). The
    // caller prefetches them itself: a function that only prefetches may be
    // judged free of effects, and its calls dropped, by the compiler.
    const void* SlotAddress(std::uint64_t hash) const {
        return slots_.empty() ? nullptr : slots_.data() + SlotOf(hash);
    }
    struct Held {
        const std::uint64_t* key;
        SEXP string;
    };
    Held FirstHeld(std::uint64_t hash) const {
        if (slots_.empty()) return Held{nullptr, nullptr};
        for (std::size_t k = SlotOf(hash); slots_[k].string != nullptr; k = Next(k)) {
            if (slots_[k].hash == hash) return Held{keys_.data() + slots_[k].key, slots_[k].string};
        }
        return Held{nullptr, nullptr};
    }

    // The string held for the key of `words` words at `key`; null when there
    // is none.
    SEXP Find(std::uint64_t hash, const std::uint64_t* key, int words) const;
    // Holds `string`, made from the text of the key, while the reserved room
    // lasts; beyond it the string is not held. Never allocates.
    void Insert(std::uint64_t hash, const std::uint64_t* key, int words, SEXP string);

  private:
    struct Slot {
        std::uint64_t hash;
        SEXP string;          // null: empty
        std::uint32_t key;    // where the key begins in keys_
        std::uint32_t words;  // of the key
    };
    std::size_t SlotOf(std::uint64_t hash) const { return hash & (slots_.size() - 1); }
    std::size_t Next(std::size_t k) const { return (k + 1) & (slots_.size() - 1); }

    std::vector<Slot> slots_;  // a power of two, at most half full
    std::size_t count_ = 0;
    // The keys of the strings held, one after another; filled within the
    // capacity reserved, so it never moves while strings are stored.
    std::vector<std::uint64_t> keys_;
};

#endif
