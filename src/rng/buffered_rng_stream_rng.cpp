/*
 * Puts a block buffer in front of each named stream of a wrapped RngStreamRNG. One allocation
 * holds the blocks back to back; a buffer starts out empty, and the first draw from it triggers
 * Refill, which draws a whole block from the stream behind it.
 */
#include "rng/buffered_rng_stream_rng.h"

#include <cstddef>
#include <limits>
#include <stdexcept>

namespace {

// Keeps the total byte count within size_t. With a 64-bit size_t and 8-byte doubles, the limit is
// 2^59 - 1 values per stream.
constexpr std::uint64_t kMaxBlockSize =
    std::numeric_limits<std::size_t>::max() / sizeof(double) / kNamedStreamCount;

}  // namespace

// The plan is built first and may throw too, hence the handler around the
// whole constructor.
BufferedRngStreamRNG::BufferedRngStreamRNG(RngStreamRNG* wrapped, std::uint64_t blockSize,
                                           bool ownsWrapped, mrg32k3a::LaneKernel kernel) try
    : wrapped_(wrapped),
      ownsWrapped_(ownsWrapped),
      blockSize_(blockSize),
      plan_(blockSize, kernel) {
    if (wrapped == nullptr) {
        throw std::invalid_argument("BufferedRngStreamRNG: no strategy to wrap");
    }
    if (blockSize == 0 || blockSize > kMaxBlockSize) {
        throw std::invalid_argument("BufferedRngStreamRNG: block size out of range");
    }
    storage_ = std::make_unique<double[]>(static_cast<std::size_t>(blockSize) * kNamedStreamCount);
    AttachEmptyBuffers();
} catch (...) {
    // Uses the parameters, since the members are already gone in this handler. The exception is
    // rethrown automatically when the handler ends.
    if (ownsWrapped) delete wrapped;
}

BufferedRngStreamRNG::~BufferedRngStreamRNG() {
    if (ownsWrapped_) delete wrapped_;
}

void BufferedRngStreamRNG::initialize() {
    wrapped_->initialize();
    // Drops values drawn before the restart and takes the stream pointers afresh.
    AttachEmptyBuffers();
}

void BufferedRngStreamRNG::resetStrategy() { wrapped_->resetStrategy(); }

void BufferedRngStreamRNG::writeRNGState() { wrapped_->writeRNGState(); }

void BufferedRngStreamRNG::incrementSubstreams() { wrapped_->incrementSubstreams(); }

std::vector<double> BufferedRngStreamRNG::getRNGStateFingerprint() {
    return wrapped_->getRNGStateFingerprint();
}

void BufferedRngStreamRNG::AttachEmptyBuffers() {
    for (int k = 0; k < kNamedStreamCount; ++k) {
        StreamBuffer& buffer = buffers_[k];
        buffer.values = storage_.get() + static_cast<std::size_t>(k) * blockSize_;
        // next == end marks the block as used up, so nothing is drawn until a value is asked for.
        buffer.next = buffer.end = buffer.values + blockSize_;
        buffer.source = &wrapped_->stream(NamedStream(k));
    }
}

double BufferedRngStreamRNG::Refill(StreamBuffer& buffer) {
    buffer.source->RandU01Block(buffer.values, plan_);
    // Value 0 is returned at once, so reading resumes at 1. With a block size of 1 that equals
    // end, and each draw refills.
    buffer.next = buffer.values + 1;
    return buffer.values[0];
}
