/*
 * Multiplies matrices and vectors modulo m in doubles and uses them to jump generator states far
 * ahead. Everything rests on MultModM: MatVecModM chains it along a row, MatMatModM applies that
 * to columns, and the power functions repeat the matrix product. Results go through local copies,
 * so outputs may overwrite inputs.
 */
#include "rng/mrg32k3a_arithmetic.h"

namespace mrg32k3a {

double MultModM(double a, double s, double c, double m) {
    double v = a * s + c;
    if (v >= two53 || v <= -two53) {
        // a * s is no longer exact: split a into a high part (below 2^15) and
        // a low part (below 2^17), and reduce the high product first.
        const double a1 = static_cast<double>(static_cast<std::int64_t>(a / two17));
        a -= a1 * two17;
        // Below 2^47, hence exact; once reduced below m, v * two17 and the low product a * s each
        // stay below 2^49.
        v = a1 * s;
        v -= static_cast<double>(static_cast<std::int64_t>(v / m)) * m;
        v = v * two17 + a * s + c;
    }
    v -= static_cast<double>(static_cast<std::int64_t>(v / m)) * m;
    // Truncation leaves v between -m and m, so one addition is enough: modulo m1, -810728 becomes
    // 4294156359.
    if (v < 0.0) v += m;
    return v;
}

void MatVecModM(const Matrix& A, const double s[3], double v[3], double m) {
    double x[3];  // v may alias s: store only when every row is done
    for (int i = 0; i < 3; ++i) {
        x[i] = MultModM(A[i][0], s[0], 0.0, m);
        x[i] = MultModM(A[i][1], s[1], x[i], m);
        x[i] = MultModM(A[i][2], s[2], x[i], m);
    }
    for (int i = 0; i < 3; ++i) v[i] = x[i];
}

void MatMatModM(const Matrix& A, const Matrix& B, Matrix& C, double m) {
    double W[3][3];
    for (int i = 0; i < 3; ++i) {
        double V[3] = {B[0][i], B[1][i], B[2][i]};
        // Column i of the product is A times column i of B.
        MatVecModM(A, V, V, m);
        for (int j = 0; j < 3; ++j) W[j][i] = V[j];
    }
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) C[i][j] = W[i][j];
}

void MatTwoPowModM(const Matrix& A, Matrix& B, double m, std::int64_t e) {
    if (&A != &B) {
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) B[i][j] = A[i][j];
    }
    // Each pass squares B, so e = 3 gives A^8 and e = 0 leaves A itself.
    for (std::int64_t i = 0; i < e; ++i) MatMatModM(B, B, B, m);
}

void MatPowModM(const Matrix& A, Matrix& B, double m, std::int64_t n) {
    double W[3][3];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            // Read before B is cleared, since B may be A.
            W[i][j] = A[i][j];
            B[i][j] = 0.0;
        }
    }
    for (int j = 0; j < 3; ++j) B[j][j] = 1.0;
    while (n > 0) {
        // For n = 5 the set bits multiply in A and then A^4, giving A^5; n = 0 leaves the
        // identity.
        if (n % 2) MatMatModM(W, B, B, m);
        MatMatModM(W, W, W, m);
        n /= 2;
    }
}

namespace {

LaneJump PowersOf(const Matrix& A1, const Matrix& A2, std::uint64_t n) {
    Matrix J1, J2;
    MatPowModM(A1, J1, m1, static_cast<std::int64_t>(n));
    MatPowModM(A2, J2, m2, static_cast<std::int64_t>(n));
    LaneJump jump;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            // Entries are whole numbers in [0, m), so the conversion loses nothing.
            jump.a1[i][j] = static_cast<std::uint64_t>(J1[i][j]);
            jump.a2[i][j] = static_cast<std::uint64_t>(J2[i][j]);
        }
    }
    return jump;
}

}  // namespace

LaneJump StepJump(std::uint64_t n) { return PowersOf(A1p0, A2p0, n); }

LaneJump SubstreamJump(std::uint64_t n) { return PowersOf(A1p76, A2p76, n); }

void JumpSubstreams(double state[6], std::uint64_t n) {
    Matrix J1, J2;
    MatPowModM(A1p76, J1, m1, static_cast<std::int64_t>(n));
    MatPowModM(A2p76, J2, m2, static_cast<std::int64_t>(n));
    // Each component has its own matrix and modulus, so the halves of the state move
    // independently.
    MatVecModM(J1, state, state, m1);
    MatVecModM(J2, &state[3], &state[3], m2);
}

}  // namespace mrg32k3a
