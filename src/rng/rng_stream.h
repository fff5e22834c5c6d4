// One MRG32k3a random stream cut into substreams: draws uniforms, returns to the
// start of its stream or current substream, and jumps on to the next substream.
// Successive constructions take consecutive streams of the process-wide package seed.
#ifndef VELMORA_RNG_RNG_STREAM_H
#define VELMORA_RNG_RNG_STREAM_H

#include <cstdint>
#include <string>

#include "rng/mrg32k3a_arithmetic.h"

class RngStream {
  public:
    // Starts at the package seed and moves the package seed on by one stream.
    explicit RngStream(const char* name = "");

    // Sets the start of the next stream to be constructed. Always returns true.
    static bool SetPackageSeed(const std::uint32_t seed[6]);

    // Restarts the stream, its substream and its state at `seed`, unchecked.
    // Always returns true.
    bool SetSeed(const std::uint32_t seed[6]);
    void ResetStartStream();
    void ResetStartSubstream();
    void ResetNextSubstream();
    void SetAntithetic(bool a);
    void IncreasedPrecis(bool incp);

    // Moves the current state (only) by 2^e + c steps (-2^-e + c for e < 0).
    void AdvanceState(std::int32_t e, std::int32_t c);
    void GetState(std::uint32_t seed[6]) const;
    void WriteState() const;
    void WriteStateFull() const;

    double RandU01() { return incPrec ? U01d() : U01(); }
    int RandInt(int low, int high);

    // Fills out[0..count) with what `count` calls of RandU01() would return.
    // Keeps the state in registers, which the buffered strategy's refills need.
    void RandU01Block(double* out, std::uint64_t count);

  private:
    // Advances both components of `c` by one step; returns the plain uniform.
    static double Step(double c[6]) {
        using namespace mrg32k3a;
        double p1 = a12 * c[1] - a13n * c[0];
        std::int32_t k = static_cast<std::int32_t>(p1 / m1);
        p1 -= k * m1;
        if (p1 < 0.0) p1 += m1;
        c[0] = c[1];
        c[1] = c[2];
        c[2] = p1;

        double p2 = a21 * c[5] - a23n * c[3];
        k = static_cast<std::int32_t>(p2 / m2);
        p2 -= k * m2;
        if (p2 < 0.0) p2 += m2;
        c[3] = c[4];
        c[4] = c[5];
        c[5] = p2;

        return (p1 > p2) ? (p1 - p2) * norm : (p1 - p2 + m1) * norm;
    }

    double U01() {
        const double u = Step(Cg);
        return anti ? 1.0 - u : u;
    }
    double U01d();

    static double nextSeed[6];

    double Cg[6];  // current state
    double Bg[6];  // start of the current substream
    double Ig[6];  // start of the stream
    bool anti;
    bool incPrec;
    std::string name;
};

#endif
