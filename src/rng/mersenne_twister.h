// The 32-bit Mersenne Twister MT19937, seeded from one 32-bit word. The state is
// held inline: nothing is allocated after construction.
#ifndef VELMORA_RNG_MERSENNE_TWISTER_H
#define VELMORA_RNG_MERSENNE_TWISTER_H

#include <cstdint>

class MersenneTwister {
  public:
    explicit MersenneTwister(std::uint32_t seed) { init_genrand(seed); }

    // Restarts the sequence as if newly constructed with `s`.
    void init_genrand(std::uint32_t s);

    std::uint32_t genrand_int32() {
        if (index >= kN) Regenerate();
        std::uint32_t y = state[index++];
        y ^= (y >> 11);
        y ^= (y << 7) & 0x9d2c5680u;
        y ^= (y << 15) & 0xefc60000u;
        y ^= (y >> 18);
        return y;
    }
    std::int32_t genrand_int31() { return static_cast<std::int32_t>(genrand_int32() >> 1); }
    // In [0, 1]: both ends can occur.
    double genrand_real1() { return ClosedUnit(genrand_int32()); }
    // In [0, 1).
    double genrand_real2() { return HalfOpenUnit(genrand_int32()); }

    // The conversions of one output word used by genrand_real1 and genrand_real2.
    static double ClosedUnit(std::uint32_t word) { return word * (1.0 / 4294967295.0); }
    static double HalfOpenUnit(std::uint32_t word) { return word * (1.0 / 4294967296.0); }

  private:
    static constexpr int kN = 624;
    static constexpr int kM = 397;

    void Regenerate();

    std::uint32_t state[kN];
    int index;  // next word to hand out; kN when the block is used up
};

#endif
