// One MRG32k3a step in exact integer arithmetic, written once for any number of
// lanes side by side. `Lanes` supplies the lane types and operations: one 64-bit
// lane for single draws, four or eight for the vector kernels. State values are
// integers below 2^32 held in 64-bit lanes; they need not be reduced (seeds are
// taken as given).
//
// Why this equals the double arithmetic of the published generator for every
// such state. There, p1 = a12 x1 - a13n x0 is exact in a double (|p1| < 2^53);
// k = trunc(p1 / m1) is the true quotient or one off it, so p1 - k m1 (exact)
// lies in [-m1, m1), and adding m1 below 0 leaves the residue of p1 in [0, m1).
// Likewise p2 for component 2, and the output is the exact integer d = p1 - p2,
// plus m1 unless p1 > p2, in [1, m1], times norm.
// Here t = a12 x1 + (kBias1 - a13n x0) is p1 plus a multiple of m1, never
// negative and below 2^54. As 2^32 = m1 + 209, folding the high half into the
// low one (h 2^32 + l -> 209 h + l) keeps the residue; one fold leaves less
// than 2 m1 and one conditional subtraction gives the residue in [0, m1).
// For component 2 (2^32 = m2 + 22853, t again below 2^54) two folds leave
// less than 2 m2. The same d is formed from the same residues and converted exactly
// (d < 2^52), then multiplied once by norm: the same rounding, the same double.
//
// Every product here has two factors below 2^32: the vector kernels multiply
// with 32 x 32 -> 64-bit instructions.
//
// A vector kernel's source file includes this header inside the region that
// compiles its functions for its instruction set; it therefore holds nothing
// but constants and templates.
#ifndef VELMORA_RNG_MRG32K3A_LANE_STEP_H
#define VELMORA_RNG_MRG32K3A_LANE_STEP_H

#include <cstdint>

namespace mrg32k3a {

inline constexpr std::uint64_t kM1 = 4294967087u;
inline constexpr std::uint64_t kM2 = 4294944443u;
inline constexpr std::uint64_t kA12 = 1403580u;
inline constexpr std::uint64_t kA13n = 810728u;
inline constexpr std::uint64_t kA21 = 527612u;
inline constexpr std::uint64_t kA23n = 1370589u;
// Multiples of the moduli at least as large as a13n x0 and a23n y0 for any
// x0, y0 below 2^32, so the subtractions never go below 0.
inline constexpr std::uint64_t kBias1 = 2 * kA13n * kM1;
inline constexpr std::uint64_t kBias2 = 2 * kA23n * kM2;
inline constexpr double kNorm = 2.328306549295728e-10;  // 1 / (m1 + 1)

// v = h 2^32 + l with h folded into l: v - h m = h (2^32 - m) + l, the same
// residue modulo m (m below 2^32, so the result is never negative).
template <class Lanes>
inline typename Lanes::Int FoldHighHalf(typename Lanes::Int v, typename Lanes::Int m) {
    return Lanes::Sub(v, Lanes::Mul32(Lanes::High32(v), m));
}

// Advances both components one step (x: component 1, y: component 2, oldest
// first) and returns the uniform.
template <class Lanes>
inline typename Lanes::Real Step(typename Lanes::Int& x0, typename Lanes::Int& x1,
                                 typename Lanes::Int& x2, typename Lanes::Int& y0,
                                 typename Lanes::Int& y1, typename Lanes::Int& y2) {
    using Int = typename Lanes::Int;
    const Int m1 = Lanes::Splat(kM1);
    const Int m2 = Lanes::Splat(kM2);

    const Int t1 =
        Lanes::Add(Lanes::Mul32(Lanes::Splat(kA12), x1),
                   Lanes::Sub(Lanes::Splat(kBias1), Lanes::Mul32(Lanes::Splat(kA13n), x0)));
    const Int p1 = Lanes::SubtractIfAtLeast(FoldHighHalf<Lanes>(t1, m1), m1);
    x0 = x1;
    x1 = x2;
    x2 = p1;

    const Int t2 =
        Lanes::Add(Lanes::Mul32(Lanes::Splat(kA21), y2),
                   Lanes::Sub(Lanes::Splat(kBias2), Lanes::Mul32(Lanes::Splat(kA23n), y0)));
    const Int p2 =
        Lanes::SubtractIfAtLeast(FoldHighHalf<Lanes>(FoldHighHalf<Lanes>(t2, m2), m2), m2);
    y0 = y1;
    y1 = y2;
    y2 = p2;

    const Int d = Lanes::AddIfNotPositive(Lanes::Sub(p1, p2), m1);
    return Lanes::Multiply(Lanes::ToReal(d), Lanes::SplatReal(kNorm));
}

}  // namespace mrg32k3a

#endif
