// One MRG32k3a random stream cut into substreams: draws uniforms, returns to the
// start of its stream or current substream, and jumps on to the next substream.
// Successive constructions take consecutive streams of the process-wide package seed.
#ifndef VELMORA_RNG_RNG_STREAM_H
#define VELMORA_RNG_RNG_STREAM_H

#include <cstdint>
#include <cstring>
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
    // The same as n calls of ResetNextSubstream() (nothing for n = 0), in
    // O(log n) matrix products.
    void AdvanceSubstreams(std::uint64_t n);
    void SetAntithetic(bool a);
    void IncreasedPrecis(bool incp);

    // Moves the current state (only) by 2^e + c steps (-2^-e + c for e < 0).
    void AdvanceState(std::int32_t e, std::int32_t c);
    void GetState(std::uint32_t seed[6]) const;
    void WriteState() const;
    void WriteStateFull() const;

    double RandU01() { return incPrec ? U01d() : U01(); }
    int RandInt(int low, int high);

    // How to draw blocks of one size at once: long blocks advance in kLanes
    // side-by-side runs, each starting at a jumped state, which keeps the
    // processor busy where single draws wait on each other. Building a plan
    // computes the jumps, so a caller that refills often keeps one.
    class BlockPlan {
      public:
        explicit BlockPlan(std::uint64_t count);
        std::uint64_t count() const { return count_; }

      private:
        friend class RngStream;
        std::uint64_t count_;
        std::uint64_t laneLength_;    // 0: draw the block one value after another
        mrg32k3a::Matrix laneJump1_;  // one-step matrices to the power laneLength_
        mrg32k3a::Matrix laneJump2_;
    };

    // Fills out[0..plan.count()) with what that many calls of RandU01() would
    // return, and leaves the stream where they would.
    void RandU01Block(double* out, const BlockPlan& plan);

  private:
    // How Step chooses between m and 0.0. Its conditions are coin tosses, so a
    // branch would be mispredicted half the time: a single stream selects with
    // a bit mask; side-by-side lanes use the plain choice, which the compiler
    // turns into vector masks.
    struct MaskSelect {
        static double ValueIf(bool condition, double value) {
            std::uint64_t bits;
            std::memcpy(&bits, &value, sizeof bits);
            bits &= 0 - static_cast<std::uint64_t>(condition);
            std::memcpy(&value, &bits, sizeof bits);
            return value;
        }
    };
    struct LaneSelect {
        static double ValueIf(bool condition, double value) { return condition ? value : 0.0; }
    };

    // Advances both components by one step (x: component 1, y: component 2,
    // oldest first); returns the plain uniform. The corrections add m or 0.0;
    // adding 0.0 leaves these values (never -0.0) unchanged, so the results
    // are exactly those of a conditional add.
    template <class Select = MaskSelect>
    static double Step(double& x0, double& x1, double& x2, double& y0, double& y1, double& y2) {
        using namespace mrg32k3a;
        double p1 = a12 * x1 - a13n * x0;
        std::int32_t k = static_cast<std::int32_t>(p1 / m1);
        p1 -= k * m1;
        p1 += Select::ValueIf(p1 < 0.0, m1);
        x0 = x1;
        x1 = x2;
        x2 = p1;

        double p2 = a21 * y2 - a23n * y0;
        k = static_cast<std::int32_t>(p2 / m2);
        p2 -= k * m2;
        p2 += Select::ValueIf(p2 < 0.0, m2);
        y0 = y1;
        y1 = y2;
        y2 = p2;

        double d = p1 - p2;
        d += Select::ValueIf(!(p1 > p2), m1);
        return d * norm;
    }

    double U01() {
        const double u = Step(Cg[0], Cg[1], Cg[2], Cg[3], Cg[4], Cg[5]);
        return anti ? 1.0 - u : u;
    }
    double U01d();

    static constexpr int kLanes = 8;

    static double nextSeed[6];

    double Cg[6];  // current state
    double Bg[6];  // start of the current substream
    double Ig[6];  // start of the stream
    bool anti;
    bool incPrec;
    std::string name;
};

#endif
