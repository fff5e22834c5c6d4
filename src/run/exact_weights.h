// Weights as whole multiples of one unit, a power of two, and sums of them kept
// exactly, so that counts of persons with weights add up to the same bits
// whatever the order, the threads or the parts the persons are counted in. A
// sum becomes a double only at the end, rounded once: the weights times one
// count (equal weights) is exactly the product of that count and the weight.
#ifndef VELMORA_RUN_EXACT_WEIGHTS_H
#define VELMORA_RUN_EXACT_WEIGHTS_H

#include <cstddef>
#include <cstdint>
#include <vector>

// A weight in units: below 2^128.
struct WeightUnits {
    std::uint64_t low = 0;
    std::uint64_t high = 0;
};

// A sum of weights in units, modulo 2^192: enough for 2^64 weights, and what
// a difference array needs on the way (its running sums are never negative).
struct ExactSum {
    std::uint64_t limb[3] = {0, 0, 0};

    void Add(WeightUnits w) {
        const std::uint64_t s0 = limb[0] + w.low;
        const std::uint64_t c0 = s0 < w.low;
        std::uint64_t s1 = limb[1] + w.high;
        std::uint64_t c1 = s1 < w.high;
        s1 += c0;
        c1 += s1 < c0;
        limb[0] = s0;
        limb[1] = s1;
        limb[2] += c1;
    }
    void Subtract(WeightUnits w) {
        const std::uint64_t b0 = limb[0] < w.low;
        std::uint64_t b1 = limb[1] < w.high;
        const std::uint64_t d1 = limb[1] - w.high;
        b1 += d1 < b0;
        limb[0] -= w.low;
        limb[1] = d1 - b0;
        limb[2] -= b1;
    }
    void Add(const ExactSum& s) {
        std::uint64_t carry = 0;
        for (int i = 0; i < 3; ++i) {
            const std::uint64_t a = limb[i] + carry;
            carry = a < carry;
            limb[i] = a + s.limb[i];
            carry += limb[i] < s.limb[i];
        }
    }
};

// The unit of a set of weights: the largest power of two of which each is a
// whole multiple, 2^exponent.
class WeightScale {
  public:
    // Throws std::invalid_argument for a weight that is negative or not finite,
    // or weights too far apart for units below 2^128 (their ratio above about
    // 2^75).
    explicit WeightScale(const double* weights, std::size_t count);
    // A scale of `exponent` fixed elsewhere (by the weights of the whole run).
    static WeightScale OfExponent(int exponent);

    int Exponent() const { return exponent_; }
    // `weight`, one of the weights the scale was made for (or a subset's), in
    // units; throws std::invalid_argument when it is not a whole multiple that
    // fits.
    WeightUnits UnitsOf(double weight) const;
    // sum * 2^exponent, rounded to the nearest double (ties to even).
    double ValueOf(const ExactSum& sum) const;

  private:
    WeightScale() = default;
    int exponent_ = 0;
};

// A sum as six 32-bit limbs (lowest first), each an exact double: sums of such
// limbs over up to 2^21 parts stay exact, and LimbsToSum takes them back.
void SumToLimbs(const ExactSum& sum, double limbs[6]);
ExactSum LimbsToSum(const double limbs[6]);

#endif
