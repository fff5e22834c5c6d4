// Writers of the XML-like envelope around result records: run information, the
// inputs of one batch and the SIMULATION element. All go through WriteToFile.
#ifndef VELMORA_ENGINE_XML_ENVELOPE_H
#define VELMORA_ENGINE_XML_ENVELOPE_H

#include <cstdio>

// Run-information block. The four PRNG seed lines are written only for the "MersenneTwister"
// strategy. A thread count of 0 or less is written as 1. Throws SimException for a null `out`.
void WriteRunInfoTag(FILE* out, const char* version, const char* initSeed, const char* cessSeed,
                     const char* mortSeed, const char* miscSeed, const char* cessationYear,
                     const char* initPath, const char* cessPath, const char* mortPath,
                     const char* cpdPath, const char* outputPath, const char* errorPath,
                     const char* rngStrategy, const char* rngStreamSeed, const char* inputFile,
                     int numSegments, int numThreads, bool multiThreaded, bool autoSegments);

// Inputs block of one batch, unless `withhold`; `repeat` may be null or empty.
// A null `out` is an error even when withheld.
void WriteInputTag(FILE* out, const char* race, const char* sex, const char* yob,
                   const char* repeat, bool withhold);

void WriteSimulationOpenTag(FILE* out, bool withhold);
// Also closes the RUN element, whose opening the driver writes itself.
void WriteSimulationCloseTag(FILE* out, bool withhold);

#endif
