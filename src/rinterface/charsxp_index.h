// The R strings (CHARSXPs) a text column has made, found again by their text.
//
// A text met before takes its string from here instead of from R's global
// string cache. R's lookup hashes the text a byte at a time and then follows a
// bucket pointer and a chain into memory as large as the session's strings, so
// nearly every lookup waits twice on main memory. Here a repeat costs a hash
// eight bytes at a time, one slot of a compact table and the comparison with
// the string found, and the caller can fetch the slot and the string ahead of
// use. Every string found is compared with the text byte for byte: the hash
// only chooses where to look, so the string returned is the one R's cache holds
// for that text.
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
    static std::uint64_t Hash(const char* text, int length);

    // Room for `more` strings beyond those held, as far as the size limit
    // allows. Allocates: call it outside R's frames, before the strings come.
    void Reserve(std::size_t more);

    // Asks for the slot of `hash` to be fetched into the cache.
    void PrefetchSlot(std::uint64_t hash) const;
    // The first string held with `hash`, not compared with any text; null when
    // there is none. Only to fetch the string ahead of Find.
    SEXP Peek(std::uint64_t hash) const;

    // The string held with `hash` whose text is the `length` bytes at `text`
    // (encoded as UTF-8 or ASCII); null when there is none.
    SEXP Find(std::uint64_t hash, const char* text, int length) const;
    // Holds `string` (made from a text with `hash`) while the reserved room
    // lasts; beyond it the string is not held. Never allocates.
    void Insert(std::uint64_t hash, SEXP string);

  private:
    struct Slot {
        std::uint64_t hash;
        SEXP string;  // null: empty
    };
    std::size_t SlotOf(std::uint64_t hash) const { return hash & (slots_.size() - 1); }

    std::vector<Slot> slots_;  // a power of two, at most half full
    std::size_t count_ = 0;
};

#endif
