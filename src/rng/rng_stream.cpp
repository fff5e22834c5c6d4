#include "rng/rng_stream.h"

#include <mutex>
#include <stdexcept>
#include <string>

#include "platform/console.h"

using namespace mrg32k3a;

double RngStream::nextSeed[6] = {12345.0, 12345.0, 12345.0, 12345.0, 12345.0, 12345.0};

namespace {

// Guards RngStream::nextSeed: streams may be constructed on several threads.
std::mutex& PackageSeedMutex() {
    static std::mutex mutex;
    return mutex;
}

// Shorter runs would spend more on the jumps than the lanes save; at least
// three steps also leave every state value reduced, as a jump leaves it.
constexpr std::uint64_t kMinLaneLength = 64;

void PrintState(const char* label, const double s[6]) {
    platform::Printf(platform::Stream::Out, "   %s = { %lu, %lu, %lu, %lu, %lu, %lu }\n", label,
                     static_cast<unsigned long>(s[0]), static_cast<unsigned long>(s[1]),
                     static_cast<unsigned long>(s[2]), static_cast<unsigned long>(s[3]),
                     static_cast<unsigned long>(s[4]), static_cast<unsigned long>(s[5]));
}

}  // namespace

RngStream::RngStream(const char* name) : anti(false), incPrec(false), name(name ? name : "") {
    std::lock_guard<std::mutex> lock(PackageSeedMutex());
    for (int i = 0; i < 6; ++i) Cg[i] = Bg[i] = Ig[i] = nextSeed[i];
    MatVecModM(A1p127, nextSeed, nextSeed, m1);
    MatVecModM(A2p127, &nextSeed[3], &nextSeed[3], m2);
}

bool RngStream::SetPackageSeed(const std::uint32_t seed[6]) {
    std::lock_guard<std::mutex> lock(PackageSeedMutex());
    for (int i = 0; i < 6; ++i) nextSeed[i] = seed[i];
    return true;
}

bool RngStream::SetSeed(const std::uint32_t seed[6]) {
    for (int i = 0; i < 6; ++i) Cg[i] = Bg[i] = Ig[i] = seed[i];
    return true;
}

void RngStream::ResetStartStream() {
    for (int i = 0; i < 6; ++i) Cg[i] = Bg[i] = Ig[i];
}

void RngStream::ResetStartSubstream() {
    for (int i = 0; i < 6; ++i) Cg[i] = Bg[i];
}

void RngStream::ResetNextSubstream() {
    MatVecModM(A1p76, Bg, Bg, m1);
    MatVecModM(A2p76, &Bg[3], &Bg[3], m2);
    for (int i = 0; i < 6; ++i) Cg[i] = Bg[i];
}

void RngStream::AdvanceSubstreams(std::uint64_t n) {
    if (n == 0) return;
    JumpSubstreams(Bg, n);
    for (int i = 0; i < 6; ++i) Cg[i] = Bg[i];
}

void RngStream::SetAntithetic(bool a) { anti = a; }

void RngStream::IncreasedPrecis(bool incp) { incPrec = incp; }

void RngStream::AdvanceState(std::int32_t e, std::int32_t c) {
    // Negations are taken in 64 bits so that INT32_MIN is a valid distance.
    const std::int64_t e64 = e;
    const std::int64_t c64 = c;
    double B1[3][3], C1[3][3], B2[3][3], C2[3][3];
    if (e64 > 0) {
        MatTwoPowModM(A1p0, B1, m1, e64);
        MatTwoPowModM(A2p0, B2, m2, e64);
    } else if (e64 < 0) {
        MatTwoPowModM(InvA1, B1, m1, -e64);
        MatTwoPowModM(InvA2, B2, m2, -e64);
    }
    if (c64 >= 0) {
        MatPowModM(A1p0, C1, m1, c64);
        MatPowModM(A2p0, C2, m2, c64);
    } else {
        MatPowModM(InvA1, C1, m1, -c64);
        MatPowModM(InvA2, C2, m2, -c64);
    }
    if (e64 != 0) {
        MatMatModM(B1, C1, C1, m1);
        MatMatModM(B2, C2, C2, m2);
    }
    MatVecModM(C1, Cg, Cg, m1);
    MatVecModM(C2, &Cg[3], &Cg[3], m2);
}

void RngStream::SetState(const std::uint32_t state[6]) {
    for (int i = 0; i < 6; ++i) Cg[i] = state[i];
}

void RngStream::GetState(std::uint32_t seed[6]) const {
    for (int i = 0; i < 6; ++i) seed[i] = static_cast<std::uint32_t>(Cg[i]);
}

// Deliberately silent: the short state report is not part of this library's output.
void RngStream::WriteState() const {}

void RngStream::WriteStateFull() const {
    platform::Printf(platform::Stream::Out, "The RngStream%s%s:\n   anti = %s\n   incPrec = %s\n",
                     name.empty() ? "" : " ", name.c_str(), anti ? "true" : "false",
                     incPrec ? "true" : "false");
    PrintState("Ig", Ig);
    PrintState("Bg", Bg);
    PrintState("Cg", Cg);
    platform::Write(platform::Stream::Out, "\n");
}

int RngStream::RandInt(int low, int high) {
    // The width is taken in doubles and the sum in 64 bits, so no range of ints
    // overflows; for every other range this is low + trunc((high - low + 1) * u).
    const double width = static_cast<double>(high) - static_cast<double>(low) + 1.0;
    return static_cast<int>(static_cast<std::int64_t>(low) +
                            static_cast<std::int64_t>(width * RandU01()));
}

RngStream::BlockPlan::BlockPlan(std::uint64_t count, LaneKernel kernel)
    : count_(count), laneLength_(count / kLanes / kLaneTile * kLaneTile), kernel_(kernel) {
    if (!LaneKernelRuns(kernel)) {
        throw std::invalid_argument(std::string("RngStream::BlockPlan: the ") +
                                    LaneKernelName(kernel) +
                                    " kernel does not run on this processor");
    }
    if (laneLength_ < kMinLaneLength) laneLength_ = 0;
    laneJump_ = StepJump(laneLength_);
}

// Each run starts at the state reached by jumping over the runs before it. The
// states are exact integers whatever the route, and every value comes from the
// same integer step, so the block equals single draws bit for bit.
void RngStream::RandU01Block(double* out, const BlockPlan& plan) {
    const std::uint64_t count = plan.count_;
    if (anti || incPrec) {
        for (std::uint64_t i = 0; i < count; ++i) out[i] = RandU01();
        return;
    }
    std::uint64_t c[6];
    for (int i = 0; i < 6; ++i) c[i] = static_cast<std::uint64_t>(Cg[i]);
    const std::uint64_t length = plan.laneLength_;
    if (length > 0) {
        LaneStates lanes;
        for (int i = 0; i < 6; ++i) lanes[i][0] = c[i];
        for (int j = 1; j < kLanes; ++j) {
            std::uint64_t previous[6], next[6];
            for (int i = 0; i < 6; ++i) previous[i] = lanes[i][j - 1];
            JumpComponent(plan.laneJump_.a1, previous, next, kM1);
            JumpComponent(plan.laneJump_.a2, previous + 3, next + 3, kM2);
            for (int i = 0; i < 6; ++i) lanes[i][j] = next[i];
        }
        FillLanes(plan.kernel_, lanes, length, out);
        for (int i = 0; i < 6; ++i) c[i] = lanes[i][kLanes - 1];
    }
    for (std::uint64_t i = kLanes * length; i < count; ++i)
        out[i] = Step<ScalarLane>(c[0], c[1], c[2], c[3], c[4], c[5]);
    for (int i = 0; i < 6; ++i) Cg[i] = static_cast<double>(c[i]);
}

double RngStream::U01d() {
    double u = U01();
    if (anti) {
        // U01() already returned 1 - u here.
        u += (U01() - 1.0) * fact;
        return (u < 0.0) ? u + 1.0 : u;
    }
    u += U01() * fact;
    return (u < 1.0) ? u : (u - 1.0);
}
