// Positions of the four named streams, in the order every strategy keeps them.
#ifndef VELMORA_RNG_NAMED_STREAM_H
#define VELMORA_RNG_NAMED_STREAM_H

enum NamedStream : int {
    kInitiationStream = 0,
    kCessationStream = 1,
    kMortalityStream = 2,
    kIndividualStream = 3,
    kNamedStreamCount = 4
};

#endif
