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
#include <memory>
#include <mutex>

#include "engine/person_history.h"
#include "engine/sim_exception.h"
#include "engine/simulator_tables.h"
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
// A fixed underlying type: a status from outside the three (refused by the
// mortality draw) is then a value the type can hold, not undefined behaviour.
enum SmokingStatus : int { NEVER_SMOKER = 0, CURRENT_SMOKER = 1, FORMER_SMOKER = 2 };

// Read-only tables loaded once and shared by several simulators, reference counted.
// The count sits on a cache line of its own, away from the tables it counts.
struct alignas(64) VovazarEvizudadeSharedData : SimulatorTables {
    // Statistics of the CPD load, as the loading simulator left them.
    int giCPDRowsLoaded = 0, giCPDRowsSkipped = 0;
    alignas(64) std::atomic<int> giRefCount{0};

    // Takes one more reference, for a holder that already has one.
    void retain();
    // Gives up one reference; the caller whose release reaches zero frees the
    // seven arrays and the record (allocated with new, which honours the alignment).
    void release();
};

class Smoking_Simulator : public SimulatorTables {
  public:
    // Empty state, then on the shared record (takes one reference).
    Smoking_Simulator(VovazarEvizudadeSharedData* data, short outputType, short immCessYear);
    // Loads and owns the four tables (init, cess, CPD, mortality in that order).
    Smoking_Simulator(const char* initPath, const char* cessPath, const char* mortPath,
                      const char* cpdPath, short outputType, short immCessYear);
    // As above, and installs a Mersenne Twister strategy with the four seeds.
    Smoking_Simulator(const char* initPath, const char* cessPath, const char* mortPath,
                      const char* cpdPath, unsigned long initSeed, unsigned long cessSeed,
                      unsigned long mortSeed, unsigned long indivSeed, short outputType,
                      short immCessYear);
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
    // The person simulated as RunSimulationSingle does without a stream, and
    // the history drawn.
    PersonHistory SimulatePerson(const Person& person);
    // The person state as a value: what the last person simulated drew.
    PersonHistory History() const;
    short GetAgeOfDeathFromMortality(short startAge, short endAge, SmokingStatus status,
                                     bool& dataMissing);
    void CalcCigarettesPerDaySwitch();
    // The same for the person's cohort index, as RunSimulationSingle has found
    // it (-1: no cohort holds the year of birth, refused).
    void CalcCigarettesPerDaySwitch(int cohort);
    // Makes its checks of the tables and the person, and with `takeDraws` takes
    // its category draws, but works no value out.
    void PassOverCigarettesPerDay(int cohort, bool takeDraws);

    // ---- File-driven run ----
    void RunSimulation(const char* inputPath, const char* outputPath);

    // ---- Result writers ----
    void WriteToStream(FILE* stream);
    void WriteAsData(FILE* stream);
    void WriteAsText(FILE* stream);
    void WriteAsTimeline(FILE* stream);
    void WriteAsXML(FILE* stream);

    // Held by LoadProbabilityData, LoadCPDFile and LoadMortalityFile for their
    // whole run (table_io::RunSerialisedLoader), so that no two of these loads
    // overlap in the process. LoadCPDIntensityProbs does not take it.
    static std::mutex dataMutex;

    // ---- Members besides the tables (SimulatorTables) ----
    RNG_Strategy* gpRNG;
    short gwImmCessYear;
    bool gbImmCessation;
    short gwYOB, gwRace, gwSex;
    short gwInitAge, gwCessAge, gwDeathAge;
    double* gpCPDByAge;
    double gdCPDByAge[kCPDByAgeEntries];
    double gdAvgCPD;
    int giOutputType;
    VovazarEvizudadeSharedData* gpSharedData;
    bool gbOwnsTables;
    bool gbSkipTrailingDraws;
    bool gbSkipValidation;
    // Set by runs that read no cigarettes per day by age (an R run without CPD
    // texts). The category draws are taken all the same, but the values are
    // worked out only for a smoker whose mortality draws reach the ages after
    // quitting (a former smoker's risk depends on the average); otherwise
    // gdCPDByAge and gdAvgCPD hold nothing of that person. A person written to
    // a stream always gets them.
    bool gbCpdByAgeUnused;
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
