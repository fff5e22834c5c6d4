// Smoking_Simulator: the engine object. It holds the parameter tables (owned, or
// borrowed from a shared record), their dimensions and strides, one random-number
// strategy, the run settings and the state of the person simulated last.
//
// Tables are flat arrays with age (then the value index) innermost:
//   initiation/cessation  [race][sex][cohort][age]
//   mortality             [race][sex][birth year][age][6 values]
//   CPD categories        [race][sex][cohort][CPD age][category]
//   older intensity       [race][sex][age][group]
#ifndef VELMORA_ENGINE_SMOKING_SIMULATOR_H
#define VELMORA_ENGINE_SMOKING_SIMULATOR_H

#include <atomic>
#include <cstdio>
#include <mutex>

#include "engine/sim_exception.h"
#include "rng/rng_strategy.h"

// ---- Process-wide values -------------------------------------------------------
extern short wSIM_CUTOFF_YEAR;                     // last simulated calendar year (2200)
extern const short wMIN_IMMEDIATE_CESSATION_YEAR;  // 1910
extern const char sRACE_LABELS[2][10];             // "All Races", "White"
extern const char sSEX_LABELS[2][7];               // "Male", "Female"
extern bool gWithHoldTags;                         // suppresses the XML envelope

// ---- Sentinels -------------------------------------------------------------------
constexpr short kNotApplicable = -999;   // never initiated / never quit / alive at cutoff
constexpr double kNoData = -1.0;         // empty probability cell ("." in the files)
constexpr double kCPDNotFilled = -10.0;  // CPD-by-age entry reset but not filled
constexpr int kMortValuesPerRow = 6;
constexpr short kMortLastBirthYear = 2300;
constexpr short kMaxValidYearOfBirth = 2100;
constexpr int kCPDByAgeEntries = 100;

enum DataType { INITIATION_DATA = 1, CESSATION_DATA = 2 };
enum SmokingStatus { NEVER_SMOKER = 0, CURRENT_SMOKER = 1, FORMER_SMOKER = 2 };

// Read-only tables loaded once and shared by several simulators, reference counted.
struct alignas(64) VovazarEvizudadeSharedData {
    alignas(64) double* gdInitProbs = nullptr;
    alignas(64) double* gdCessProbs = nullptr;
    alignas(64) double* gdMortProbs = nullptr;
    alignas(64) double* gdIntensityProbs = nullptr;
    alignas(64) double* gdCPDProbs = nullptr;

    alignas(64) short gwNumCohorts = 0;
    short* gwYOBCohortStartYrs = nullptr;
    short* gwYOBCohortEndYrs = nullptr;

    short gwNumRaces = 0, gwNumSexes = 0;
    short gwMinInitAge = 0, gwMinCessAge = 0, gwMaxInitAge = 0, gwMaxCessAge = 0;
    short gwMinMortAge = 0, gwMaxMortAge = 0;
    short gwMinMortYear = 0, gwMaxMortYear = 0, gwNumIntensityGrps = 0;

    int giMinIntensityAge = 0, giMaxIntensityAge = 0, giMinCPDAge = 0, giMaxCPDAge = 0;
    int giCPDRowsLoaded = 0, giCPDRowsSkipped = 0;

    int giInitRaceStride = 0, giInitSexStride = 0, giInitCohortStride = 0;
    int giCessRaceStride = 0, giCessSexStride = 0, giCessCohortStride = 0;
    int giMortAgeStride = 0, giMortRaceStride = 0, giMortSexStride = 0, giMortYearStride = 0;
    int giIntensityAgeStride = 0, giIntensitySexStride = 0, giIntensityRaceStride = 0;
    int giCPDAgeStride = 0, giCPDRaceStride = 0, giCPDSexStride = 0, giCPDCohortStride = 0;

    short gwNumSmokingGrps = 0;
    std::atomic<int> giRefCount{0};

    // Gives up one reference; the caller whose release reaches zero frees the
    // seven arrays and the record (allocated with new, which honours the alignment).
    void release();
};

class Smoking_Simulator {
  public:
    // Empty state, then on the shared record (takes one reference).
    Smoking_Simulator(VovazarEvizudadeSharedData* data, short outputType, short immCessYear);
    // Loads and owns the four tables (init, cess, CPD, mortality in that order).
    Smoking_Simulator(const char* initPath, const char* cessPath, const char* mortPath,
                      const char* quintilesPath, const char* cpdPath, short outputType,
                      short immCessYear);
    // As above, and installs a Mersenne Twister strategy with the four seeds.
    Smoking_Simulator(const char* initPath, const char* cessPath, const char* mortPath,
                      const char* quintilesPath, const char* cpdPath, unsigned long initSeed,
                      unsigned long cessSeed, unsigned long mortSeed, unsigned long indivSeed,
                      short outputType, short immCessYear);
    ~Smoking_Simulator();

    Smoking_Simulator(const Smoking_Simulator&) = delete;
    Smoking_Simulator& operator=(const Smoking_Simulator&) = delete;

    // Loads the four files once into a new shared record; the caller holds one
    // reference and gives it up with release().
    static VovazarEvizudadeSharedData* CreateSharedData(const char* initPath, const char* cessPath,
                                                        const char* mortPath, const char* cpdPath);

    // ---- Lifecycle and accessors ----
    void setRNGStrategy(RNG_Strategy* strategy);  // takes ownership
    void Free();
    void Init();
    void SetOutputType(short type);
    short GetMinYearOfBirth();
    short GetMaxYearOfBirth();
    void OversamplePRNGs();
    void PrintDataShapeSummary();

    // ---- Table loaders ----
    void LoadProbabilityData(const char* path, DataType type);
    void LoadMortalityFile(const char* path);
    void LoadCPDFile(const char* path);
    void LoadCPDIntensityProbs(const char* path);

    // ---- Person simulation ----
    void RunSimulationSingle(short race, short sex, short yearOfBirth, FILE* out);
    short GetAgeOfDeathFromMortality(short startAge, short endAge, SmokingStatus status,
                                     bool& dataMissing);
    void CalcCigarettesPerDaySwitch();
    // Index of the cohort holding `yearOfBirth`, or -1 when none does.
    int FindCohort(short yearOfBirth) const;

    // ---- File-driven run ----
    void RunSimulation(const char* inputPath, const char* outputPath, bool unused);

    // ---- Result writers ----
    void WriteToStream(FILE* stream);
    void WriteAsData(FILE* stream);
    void WriteAsText(FILE* stream);
    void WriteAsTimeline(FILE* stream);
    void WriteAsXML(FILE* stream);

    // Serialises every table load in the process.
    static std::mutex dataMutex;

    // ---- Members (declaration order of the engine's data model) ----
    RNG_Strategy* gpRNG;
    double* gdInitProbs;
    double* gdCessProbs;
    double* gdMortProbs;
    double* gdIntensityProbs;
    double* gdCPDProbs;
    short gwNumCohorts;
    short* gwYOBCohortStartYrs;
    short* gwYOBCohortEndYrs;
    short gwNumRaces, gwNumSexes;
    short gwMinInitAge, gwMinCessAge, gwMaxInitAge, gwMaxCessAge;
    short gwMinMortAge, gwMaxMortAge;
    short gwMinMortYear, gwMaxMortYear;
    short gwNumIntensityGrps;
    int giMinIntensityAge, giMaxIntensityAge;
    int giMinCPDAge, giMaxCPDAge;
    short gwImmCessYear;
    bool gbImmCessation;
    short gwYOB, gwRace, gwSex;
    short gwInitAge, gwCessAge, gwDeathAge;
    double* gpCPDByAge;
    double gdCPDByAge[kCPDByAgeEntries];
    double gdAvgCPD;
    int giInitRaceStride, giInitSexStride, giInitCohortStride;
    int giCessRaceStride, giCessSexStride, giCessCohortStride;
    int giMortAgeStride, giMortRaceStride, giMortSexStride, giMortYearStride;
    int giIntensityAgeStride, giIntensitySexStride, giIntensityRaceStride;
    int giCPDAgeStride, giCPDRaceStride, giCPDSexStride, giCPDCohortStride;
    short gwNumSmokingGrps;
    int giOutputType;
    VovazarEvizudadeSharedData* gpSharedData;
    bool gbOwnsTables;
    bool gbSkipTrailingDraws;
    bool gbSkipValidation;
    int giCPDRowsSkipped, giCPDRowsLoaded;

  private:
    void ApplyImmediateCessation(short immCessYear);
};

// printf-style write to `stream`; nothing for a null stream.
void WriteToFile(FILE* stream, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;

#endif
