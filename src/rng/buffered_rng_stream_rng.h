// Serves the four streams of an RngStreamRNG from blocks of pre-drawn uniforms:
// the same numbers in the same order per stream, but a draw is an array read and
// the generator arithmetic runs in tight refill loops.
#ifndef VELMORA_RNG_BUFFERED_RNG_STREAM_RNG_H
#define VELMORA_RNG_BUFFERED_RNG_STREAM_RNG_H

#include <cstdint>
#include <memory>
#include <vector>

#include "rng/named_stream.h"
#include "rng/rng_stream.h"
#include "rng/rng_stream_rng.h"
#include "rng/rng_strategy.h"

class BufferedRngStreamRNG final : public RNG_Strategy {
  public:
    // `wrapped` must be initialised and `blockSize` at least 1; the blocks are
    // allocated here and nothing is drawn yet. With `ownsWrapped` the wrapped
    // strategy is destroyed with this one, or at once if construction fails.
    // Refills run on `kernel` (every kernel draws the same numbers).
    BufferedRngStreamRNG(RngStreamRNG* wrapped, std::uint64_t blockSize, bool ownsWrapped,
                         mrg32k3a::LaneKernel kernel = mrg32k3a::FastestLaneKernel());
    ~BufferedRngStreamRNG() override;
    BufferedRngStreamRNG(const BufferedRngStreamRNG&) = delete;
    BufferedRngStreamRNG& operator=(const BufferedRngStreamRNG&) = delete;

    // Re-initialises the wrapped strategy with its default seed and empties the blocks.
    void initialize() override;

    double getInitiationRand() override { return Next(buffers_[kInitiationStream]); }
    double getCessationRand() override { return Next(buffers_[kCessationStream]); }
    double getMortalityRand() override { return Next(buffers_[kMortalityStream]); }
    double getIndividualRand() override { return Next(buffers_[kIndividualStream]); }

    // The next three forward to the wrapped strategy and leave the blocks alone:
    // values already buffered are still handed out first, and the fingerprint
    // shows the streams as of the last refill.
    void resetStrategy() override;
    void writeRNGState() override;
    void incrementSubstreams() override;
    std::vector<double> getRNGStateFingerprint() override;

    // Serves `count` values drawn elsewhere next on stream `which`, in place of
    // anything buffered: the first values of a stream whose state after them is
    // resume[0], resume[stride], ..., resume[5 * stride] (below 2^32). Draws past
    // them continue from that state; values passed over past them (UniformReader's
    // Skip) are drawn only when a later draw of the stream needs what follows.
    // Values and state stay the caller's and must outlive their serving. While
    // a stream is served this way its fingerprint part is not kept up to date.
    void ServeNext(NamedStream which, const double* values, std::uint64_t count,
                   const std::uint64_t* resume, std::ptrdiff_t stride) {
        StreamBuffer& buffer = buffers_[which];
        buffer.next = values;
        buffer.end = values + count;
        buffer.resume = resume;
        buffer.resumeStride = stride;
        buffer.passedOver = 0;
        buffer.servedElsewhere = true;
    }

  private:
    // Takes a stream's values from its block without a call per value.
    friend class UniformReader;

    // The block is values[0..block size); the values from `next` to `end` are
    // still to be handed out (none when next == end).
    struct StreamBuffer {
        const double* next = nullptr;
        const double* end = nullptr;
        double* values = nullptr;     // inside the strategy's block storage
        RngStream* source = nullptr;  // belongs to the wrapped strategy
        // Set by ServeNext: where the source must stand before its next
        // refill (null once it does), and the values past the served ones that
        // were passed over without being drawn yet.
        const std::uint64_t* resume = nullptr;
        std::ptrdiff_t resumeStride = 0;
        std::uint64_t passedOver = 0;
        bool servedElsewhere = false;
    };

    // A draw is a pointer comparison, a read and an increment.
    double Next(StreamBuffer& buffer) {
        if (buffer.next != buffer.end) return *buffer.next++;
        return Refill(buffer);
    }
    // Kept out of line so the draws need no stack frame.
    [[gnu::noinline]] double Refill(StreamBuffer& buffer);
    // Takes `count` values, more than the block holds from `next` on.
    void PassOver(StreamBuffer& buffer, std::uint64_t count);
    // Draws the next block of the buffer's stream into its values.
    void DrawBlock(StreamBuffer& buffer);
    void AttachEmptyBuffers();

    RngStreamRNG* wrapped_;
    bool ownsWrapped_;
    std::uint64_t blockSize_;
    RngStream::BlockPlan plan_;  // how every refill draws its block
    std::unique_ptr<double[]> storage_;
    StreamBuffer buffers_[kNamedStreamCount];
};

#endif
