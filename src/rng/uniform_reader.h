// Reads one named stream of a strategy, value after value, for a loop that takes
// many draws of that stream in a row. On a buffered RngStream strategy the values
// come straight from the stream's block, inline, without a call per value; on
// any other strategy every value is one call of the strategy's draw operation.
// Either way a reader hands out exactly what the draw operation would, in order.
//
// While a reader of a stream is alive nothing else may draw from that stream
// (the reader holds the block position and gives it back when it goes).
#ifndef VELMORA_RNG_UNIFORM_READER_H
#define VELMORA_RNG_UNIFORM_READER_H

#include <cstdint>
#include <typeinfo>

#include "rng/buffered_rng_stream_rng.h"
#include "rng/named_stream.h"
#include "rng/rng_strategy.h"

class UniformReader {
  public:
    UniformReader(RNG_Strategy& strategy, NamedStream which) : strategy_(&strategy) {
        // The buffered strategy is final, so the type test is exact.
        if (typeid(strategy) == typeid(BufferedRngStreamRNG)) {
            buffer_ = &static_cast<BufferedRngStreamRNG&>(strategy).buffers_[which];
            next_ = buffer_->next;
            end_ = buffer_->end;
        } else {
            draw_ = DrawOperation(which);
        }
    }
    ~UniformReader() {
        if (buffer_ != nullptr) buffer_->next = next_;
    }
    UniformReader(const UniformReader&) = delete;
    UniformReader& operator=(const UniformReader&) = delete;

    double Next() {
        if (next_ != end_) return *next_++;
        const Refilled r = NextOutOfBlock(strategy_, buffer_, draw_, next_);
        next_ = r.next;
        end_ = r.end;
        return r.value;
    }

    // The next `count` values, in order, when they are at hand in the block (a
    // scan can then compare them without a draw per value); null otherwise, and
    // always on a strategy without blocks. Peeking takes nothing: Take does.
    const double* Peek(int count) const { return end_ - next_ >= count ? next_ : nullptr; }

    // Takes `count` values that Peek has shown.
    void Take(int count) { next_ += count; }

    // Takes `count` values and discards them (a strategy may leave them undrawn
    // until a later draw needs what follows).
    void Skip(int count) {
        if (end_ - next_ >= count) {
            next_ += count;
            return;
        }
        const Refilled r = PassOverOutOfBlock(strategy_, buffer_, draw_, next_, count);
        next_ = r.next;
        end_ = r.end;
    }

  private:
    using Draw = double (RNG_Strategy::*)();

    static Draw DrawOperation(NamedStream which) {
        switch (which) {
            case kInitiationStream:
                return &RNG_Strategy::getInitiationRand;
            case kCessationStream:
                return &RNG_Strategy::getCessationRand;
            case kMortalityStream:
                return &RNG_Strategy::getMortalityRand;
            default:
                return &RNG_Strategy::getIndividualRand;
        }
    }

    // What a draw past the values at hand gives, and where the values at hand
    // are then.
    struct Refilled {
        double value;
        const double* next;
        const double* end;
    };

    // A drawn-out block is refilled; any other strategy is asked for the value.
    // Static, taking and returning the positions by value: the reader's address
    // never leaves it, so the compiler keeps the positions in registers across
    // a draw loop instead of storing and reloading them on every draw.
    [[gnu::noinline]] static Refilled NextOutOfBlock(RNG_Strategy* strategy,
                                                     BufferedRngStreamRNG::StreamBuffer* buffer,
                                                     Draw draw, const double* next) {
        if (buffer == nullptr) return {(strategy->*draw)(), next, next};
        buffer->next = next;
        const double value = static_cast<BufferedRngStreamRNG*>(strategy)->Refill(*buffer);
        return {value, buffer->next, buffer->end};
    }

    // `count` values, more than are at hand, taken and discarded.
    [[gnu::noinline]] static Refilled PassOverOutOfBlock(RNG_Strategy* strategy,
                                                         BufferedRngStreamRNG::StreamBuffer* buffer,
                                                         Draw draw, const double* next, int count) {
        if (buffer == nullptr) {
            for (int i = 0; i < count; ++i) (strategy->*draw)();
            return {0.0, next, next};
        }
        buffer->next = next;
        static_cast<BufferedRngStreamRNG*>(strategy)->PassOver(*buffer,
                                                               static_cast<std::uint64_t>(count));
        return {0.0, buffer->next, buffer->end};
    }

    RNG_Strategy* strategy_;
    BufferedRngStreamRNG::StreamBuffer* buffer_ = nullptr;
    Draw draw_ = nullptr;
    const double* next_ = nullptr;
    const double* end_ = nullptr;
};

#endif
