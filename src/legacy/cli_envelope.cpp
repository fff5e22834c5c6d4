/*
 * Adapters that forward their arguments unchanged to the shared envelope writers and supply the
 * input file name and the tag switch from process-wide variables.
 */
#include "engine/smoking_simulator.h"
#include "engine/xml_envelope.h"
#include "legacy/front_end.h"
#include "legacy/run_web_version.h"

void WriteRunInfoTagCLI(FILE* file, const char* version, const char* initSeed, const char* cessSeed,
                        const char* mortSeed, const char* miscSeed, const char* cessationYear,
                        const char* initPath, const char* cessPath, const char* mortPath,
                        const char* cpdPath, const char* outputPath, const char* errorPath,
                        const char* rngStrategy, const char* rngStreamSeed, int numSegments,
                        int numThreads, bool multiThreaded, bool autoSegments) {
    // The name is read from the global at the time of the call, so it must be set before this
    // block is written; c_str() is never null, so an unset name gives an empty element.
    WriteRunInfoTag(file, version, initSeed, cessSeed, mortSeed, miscSeed, cessationYear, initPath,
                    cessPath, mortPath, cpdPath, outputPath, errorPath, rngStrategy, rngStreamSeed,
                    gInputFileName.c_str(), numSegments, numThreads, multiThreaded, autoSegments);
}

void WriteInputTagCLI(FILE* file, char* race, char* sex, const char* yearOfBirth,
                      const char* repeat) {
    // With the switch on, nothing is written, yet a null `file` still throws.
    WriteInputTag(file, race, sex, yearOfBirth, repeat, gWithHoldTags);
}
