/*
 * Keeps a block of pre-drawn uniforms per named stream, all cut from one allocation, and hands
 * values out by moving pointers. A used-up buffer goes to Refill, which has DrawBlock fetch the
 * next block from the wrapped strategy's stream; PassOver skips values the same way or only counts
 * them. The buffers point into both the storage and the wrapped strategy, so they are attached
 * once the storage exists and again after each initialize.
 */
#include "rng/buffered_rng_stream_rng.h"

#include <cstddef>
#include <limits>
#include <stdexcept>

namespace {

// Keeps the byte count of the whole storage within std::size_t, so the product in the constructor
// cannot wrap.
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
    // Uses the parameters because the members are already gone here; the exception is rethrown
    // when the handler ends.
    if (ownsWrapped) delete wrapped;
}

BufferedRngStreamRNG::~BufferedRngStreamRNG() {
    if (ownsWrapped_) delete wrapped_;
}

void BufferedRngStreamRNG::initialize() {
    wrapped_->initialize();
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
        buffer = StreamBuffer();
        buffer.values = storage_.get() + static_cast<std::size_t>(k) * blockSize_;
        // Both pointers start at the block's end, so the first draw refills.
        buffer.next = buffer.end = buffer.values + blockSize_;
        buffer.source = &wrapped_->stream(NamedStream(k));
    }
}

void BufferedRngStreamRNG::DrawBlock(StreamBuffer& buffer) {
    if (buffer.resume != nullptr) {
        std::uint32_t state[6];
        for (int i = 0; i < 6; ++i) {
            state[i] = static_cast<std::uint32_t>(buffer.resume[i * buffer.resumeStride]);
        }
        buffer.source->SetState(state);
        // Cleared so that later blocks carry on from the source's own state.
        buffer.resume = nullptr;
    }
    buffer.source->RandU01Block(buffer.values, plan_);
    // ServeNext may have left `end` in the caller's array. `next` is left for the callers to set.
    buffer.end = buffer.values + blockSize_;
}

double BufferedRngStreamRNG::Refill(StreamBuffer& buffer) {
    // With blocks of 100 and 250 values passed over, two blocks are drawn and dropped, then
    // values[50] of the third is returned.
    for (; buffer.passedOver >= blockSize_; buffer.passedOver -= blockSize_) DrawBlock(buffer);
    DrawBlock(buffer);
    const double* first = buffer.values + buffer.passedOver;
    buffer.passedOver = 0;
    buffer.next = first + 1;
    return *first;
}

// Values a stream served elsewhere passes over are usually the last of it (a
// person's trailing draws): they are counted, not drawn.
void BufferedRngStreamRNG::PassOver(StreamBuffer& buffer, std::uint64_t count) {
    count -= static_cast<std::uint64_t>(buffer.end - buffer.next);
    buffer.next = buffer.end;
    if (buffer.servedElsewhere) {
        buffer.passedOver += count;
        return;
    }
    while (count > 0) {
        DrawBlock(buffer);
        // With blocks of 100 and 250 values left to skip, this takes 100, 100 and 50, leaving
        // `next` at values + 50.
        const std::uint64_t taken = count < blockSize_ ? count : blockSize_;
        buffer.next = buffer.values + taken;
        count -= taken;
    }
}
