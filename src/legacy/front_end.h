// Console front end of the engine: usage text, interactive dialogue, checks and
// runs of command-line parameters, and adapters to the envelope writers.
#ifndef VELMORA_LEGACY_FRONT_END_H
#define VELMORA_LEGACY_FRONT_END_H

#include <cstdio>

// Prints the usage text.
void PrintUsageText();
// Prints the usage text and returns the next character of standard input.
int Usage();

// Reads one line of at most size - 1 characters from standard input, cut at the
// line feed (the rest of a longer line is discarded). Returns false, leaving
// `buffer` unchanged, when nothing can be read.
bool GetInput(char* buffer, short size);

// Runs the interactive dialogue to its end, or until standard input closes.
// Returns 0 when the dialogue ran to its end with every result written, 1 when
// it stopped early (standard input closed, an engine error, an output file that
// could not be opened or written); the reason has been printed.
int RunInterface();

// Every errorText holds at least 1000 characters. Return 1 (nonzero) on success,
// 0 with the reason in errorText otherwise.
int ValidateParameters(char* dataDir, char* initSeed, char* cessSeed, char* mortSeed,
                       char* indivSeed, char* inputFile, char* outputFile, char* outputType,
                       char* cessYear, char* errorText);
int ValidateParameters(char* initSeed, char* cessSeed, char* mortSeed, char* indivSeed,
                       char* inputFile, char* outputFile, char* outputType, char* cessYear,
                       char* errorText);
int RunFromParameters(char* dataDir, char* initSeed, char* cessSeed, char* mortSeed,
                      char* indivSeed, char* inputFile, char* outputFile, char* outputType,
                      char* cessYear, char* errorText);
int CreateDataFile(const char* count, const char* outputFile, char* errorText);

// Lowers the last simulated calendar year to `year` (never raises it); returns
// the year's value.
int ModifyCutoffYear(char* year);

// The envelope writers with the configuration file of the latest run and the
// process-wide tag switch filled in.
void WriteRunInfoTagCLI(FILE* file, const char* version, const char* initSeed, const char* cessSeed,
                        const char* mortSeed, const char* miscSeed, const char* cessationYear,
                        const char* initPath, const char* cessPath, const char* mortPath,
                        const char* cpdPath, const char* outputPath, const char* errorPath,
                        const char* rngStrategy, const char* rngStreamSeed, int numSegments,
                        int numThreads, bool multiThreaded, bool autoSegments);
void WriteInputTagCLI(FILE* file, char* race, char* sex, const char* yearOfBirth,
                      const char* repeat);

#endif
