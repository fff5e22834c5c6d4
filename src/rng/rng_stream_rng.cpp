/*
 * Runs the four named streams as substreams of one seed and moves them in step. Initializing
 * builds the whole set and then installs it; the other strategy operations reach the streams
 * through a check that throws until that has happened. Segments advance four substreams at a time,
 * which keeps the spacing between the streams. The two free functions work on plain seed values
 * and need no strategy object.
 */
#include "rng/rng_stream_rng.h"

#include <stdexcept>
#include <utility>

#include "platform/console.h"

const std::uint32_t kDefaultRngStreamSeed[6] = {12345, 12345, 12345, 12345, 12345, 12345};

void RngStreamRNG::initialize(const std::uint32_t seed[6]) {
    // Only the first stream is constructed (taking one package-seed stream, which
    // SetSeed then overrides); the others are copies, which leave it alone.
    std::unique_ptr<RngStream> fresh[kNamedStreamCount];
    fresh[0] = std::make_unique<RngStream>("");
    fresh[0]->SetSeed(seed);
    for (int k = 1; k < kNamedStreamCount; ++k) {
        // Each copy starts from the stream before it, so stream k ends up k substreams past the
        // seed.
        fresh[k] = std::make_unique<RngStream>(*fresh[k - 1]);
        fresh[k]->ResetNextSubstream();
    }
    // Installed only once all four exist, so a failed allocation above leaves the earlier streams
    // in place.
    for (int k = 0; k < kNamedStreamCount; ++k) streams_[k] = std::move(fresh[k]);
}

void RngStreamRNG::initialize() { initialize(kDefaultRngStreamSeed); }

// Rewinds to the start of the current substream, not to the seed, so after incrementSubstreams()
// it replays the new segment.
void RngStreamRNG::resetStrategy() {
    for (int k = 0; k < kNamedStreamCount; ++k) stream(NamedStream(k)).ResetStartSubstream();
}

void RngStreamRNG::writeRNGState() {
    static const char* const kLabels[kNamedStreamCount] = {
        "Initiation RNG State:\n", "Cessation RNG State:\n", "Mortality RNG State:\n",
        "Individual RNG State:\n"};
    for (int k = 0; k < kNamedStreamCount; ++k) {
        const RngStream& named = stream(NamedStream(k));
        platform::Write(platform::Stream::Out, kLabels[k]);
        platform::Flush(platform::Stream::Out);
        named.WriteStateFull();
    }
    platform::Write(platform::Stream::Out, "----- Done -----\n");
    platform::Flush(platform::Stream::Out);
}

// Four passes keep stream k on substreams congruent to k modulo 4, so segments
// advanced by different counts never share a substream.
void RngStreamRNG::incrementSubstreams() {
    for (int pass = 0; pass < kNamedStreamCount; ++pass) {
        for (int k = 0; k < kNamedStreamCount; ++k) stream(NamedStream(k)).ResetNextSubstream();
    }
}

void RngStreamRNG::advanceSubstreams(std::uint64_t calls) {
    // With calls = 3 each stream moves 12 substreams: stream 1 goes from substream 1 to 13, still
    // 1 modulo 4.
    for (int k = 0; k < kNamedStreamCount; ++k)
        stream(NamedStream(k)).AdvanceSubstreams(kNamedStreamCount * calls);
}

std::vector<double> RngStreamRNG::getRNGStateFingerprint() {
    std::vector<double> fingerprint;
    fingerprint.reserve(6 * kNamedStreamCount);
    for (int k = 0; k < kNamedStreamCount; ++k) {
        std::uint32_t state[6];
        stream(NamedStream(k)).GetState(state);
        // Value i of stream k lands at index 6 * k + i.
        for (std::uint32_t value : state) fingerprint.push_back(static_cast<double>(value));
    }
    return fingerprint;
}

void RngStreamRNG::ThrowNotInitialized() {
    throw std::logic_error("RngStreamRNG: initialize() must be called before any other operation");
}

std::string RngStreamToString(const std::uint32_t* values, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        if (i > 0) text += ',';
        text += std::to_string(values[i]);
    }
    return text;
}

void AdvanceRngStreamSeed(const std::uint32_t seed[6], std::uint64_t calls, std::uint32_t out[6]) {
    double state[6];
    // The seed is copied in full before `out` is written, so both may be the same array.
    for (int i = 0; i < 6; ++i) state[i] = seed[i];
    mrg32k3a::JumpSubstreams(state, kNamedStreamCount * calls);
    for (int i = 0; i < 6; ++i) out[i] = static_cast<std::uint32_t>(state[i]);
}
