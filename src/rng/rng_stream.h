// One MRG32k3a random stream cut into substreams: draws uniforms, returns to the
// start of its stream or current substream, and jumps on to the next substream.
// Successive constructions take consecutive streams of the process-wide package seed.
#ifndef VELMORA_RNG_RNG_STREAM_H
#define VELMORA_RNG_RNG_STREAM_H

#include <cstdint>
#include <string>

#include "rng/mrg32k3a_arithmetic.h"
#include "rng/mrg32k3a_lanes.h"
#include "rng/mrg32k3a_scalar_lane.h"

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
    // Moves the current state (only) to `state`, unchecked.
    void SetState(const std::uint32_t state[6]);
    void GetState(std::uint32_t seed[6]) const;
    void WriteState() const;
    void WriteStateFull() const;

    double RandU01() { return incPrec ? U01d() : U01(); }
    int RandInt(int low, int high);

    // How to draw blocks of one size at once: long blocks advance in
    // mrg32k3a::kLanes side-by-side runs, each starting at a jumped state, on
    // the given vector kernel (by default the fastest this processor runs),
    // which keeps the processor busy where single draws wait on each other.
    // Building a plan computes the jumps, so a caller that refills often keeps
    // one. Throws std::invalid_argument for a kernel that does not run here.
    class BlockPlan {
      public:
        explicit BlockPlan(std::uint64_t count,
                           mrg32k3a::LaneKernel kernel = mrg32k3a::FastestLaneKernel());
        std::uint64_t count() const { return count_; }
        mrg32k3a::LaneKernel kernel() const { return kernel_; }

      private:
        friend class RngStream;
        std::uint64_t count_;
        std::uint64_t laneLength_;  // 0: draw the block one value after another
        mrg32k3a::LaneKernel kernel_;
        mrg32k3a::LaneJump laneJump_;  // laneLength_ steps
    };

    // Fills out[0..plan.count()) with what that many calls of RandU01() would
    // return, and leaves the stream where they would.
    void RandU01Block(double* out, const BlockPlan& plan);

  private:
    double U01() {
        const double u = mrg32k3a::StepState(Cg);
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
