// One draw of a named stream of a strategy, for tests that pick the stream by
// number.
#ifndef VELMORA_TESTS_STREAM_DRAW_H
#define VELMORA_TESTS_STREAM_DRAW_H

#include "rng/named_stream.h"
#include "rng/rng_strategy.h"

inline double Draw(RNG_Strategy& strategy, int stream) {
    switch (stream) {
        case kInitiationStream:
            return strategy.getInitiationRand();
        case kCessationStream:
            return strategy.getCessationRand();
        case kMortalityStream:
            return strategy.getMortalityRand();
        default:
            return strategy.getIndividualRand();
    }
}

#endif
