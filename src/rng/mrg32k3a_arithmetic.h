// Constants and exact modular matrix arithmetic of the MRG32k3a generator.
// Every value is an integer held in a double; products are split whenever they
// would no longer be exact, so results never depend on rounding.
#ifndef VELMORA_RNG_MRG32K3A_ARITHMETIC_H
#define VELMORA_RNG_MRG32K3A_ARITHMETIC_H

#include <cstdint>

#include "rng/mrg32k3a_lanes.h"

namespace mrg32k3a {

inline constexpr double m1 = 4294967087.0;
inline constexpr double m2 = 4294944443.0;
inline constexpr double norm = 2.328306549295728e-10;  // 1 / (m1 + 1)
inline constexpr double fact = 5.960464477539063e-08;  // 2^-24
inline constexpr double two17 = 131072.0;
inline constexpr double two53 = 9007199254740992.0;

// Recurrence multipliers: x(n) = a12 x(n-2) - a13n x(n-3) mod m1,
// y(n) = a21 y(n-1) - a23n y(n-3) mod m2.
inline constexpr double a12 = 1403580.0;
inline constexpr double a13n = 810728.0;
inline constexpr double a21 = 527612.0;
inline constexpr double a23n = 1370589.0;

using Matrix = double[3][3];

// One step of each component.
inline constexpr Matrix A1p0 = {{0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}, {-810728.0, 1403580.0, 0.0}};
inline constexpr Matrix A2p0 = {{0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}, {-1370589.0, 0.0, 527612.0}};

// One step back.
inline constexpr Matrix InvA1 = {
    {184888585.0, 0.0, 1945170933.0}, {1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}};
inline constexpr Matrix InvA2 = {
    {0.0, 360363334.0, 4225571728.0}, {1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}};

// 2^76 steps: one substream.
inline constexpr Matrix A1p76 = {{82758667.0, 1871391091.0, 4127413238.0},
                                 {3672831523.0, 69195019.0, 1871391091.0},
                                 {3672091415.0, 3528743235.0, 69195019.0}};
inline constexpr Matrix A2p76 = {{1511326704.0, 3759209742.0, 1610795712.0},
                                 {4292754251.0, 1511326704.0, 3889917532.0},
                                 {3859662829.0, 4292754251.0, 3708466080.0}};

// 2^127 steps: one stream.
inline constexpr Matrix A1p127 = {{2427906178.0, 3580155704.0, 949770784.0},
                                  {226153695.0, 1230515664.0, 3580155704.0},
                                  {1988835001.0, 986791581.0, 1230515664.0}};
inline constexpr Matrix A2p127 = {{1464411153.0, 277697599.0, 1610723613.0},
                                  {32183930.0, 1464411153.0, 1022607788.0},
                                  {2824425944.0, 32183930.0, 2093834863.0}};

// (a * s + c) mod m, exactly, for |a| and s below 2^32.
double MultModM(double a, double s, double c, double m);

// v = A * s mod m; v may be s.
void MatVecModM(const Matrix& A, const double s[3], double v[3], double m);

// C = A * B mod m; C may be A or B.
void MatMatModM(const Matrix& A, const Matrix& B, Matrix& C, double m);

// B = A^(2^e) mod m; B may be A.
void MatTwoPowModM(const Matrix& A, Matrix& B, double m, std::int64_t e);

// B = A^n mod m for n >= 0; B may be A.
void MatPowModM(const Matrix& A, Matrix& B, double m, std::int64_t n);

// Moves a state (component 1 in state[0..2], component 2 in state[3..5]) on by
// n substreams, 2^76 n steps, with the jump matrices raised to the power n by
// repeated squaring: the same state as n single substream jumps, at a cost
// that grows with log n. n must be below 2^63.
void JumpSubstreams(double state[6], std::uint64_t n);

// The jump of n steps, and the jump of n substreams (2^76 n steps), as lane
// kernels take them. n must be below 2^63.
LaneJump StepJump(std::uint64_t n);
LaneJump SubstreamJump(std::uint64_t n);

}  // namespace mrg32k3a

#endif
