/*
 * Runs one configuration file from parsing to the finished output. RunWebVersionWithOutcome reads
 * the file into a WebConfig and gives it to WebRun, whose Execute chains Settle, Build and
 * RunPersons up to the first that returns false, and then calls Finish to close the files.
 * Problems with the configuration are gathered in the error file before Settle gives up, so one
 * run can report several. Results stay in the run's own folder until they are whole.
 * gInputFileName and gWithHoldTags are shared by the whole process, so two runs must not overlap.
 */
#include "legacy/run_web_version.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "engine/console_print.h"
#include "engine/core_version.h"
#include "engine/rng_strategy_names.h"
#include "engine/shared_tables.h"
#include "engine/smoking_simulator.h"
#include "engine/xml_envelope.h"
#include "legacy/batch_person_check.h"
#include "legacy/segment_plan.h"
#include "legacy/segmented_run.h"
#include "legacy/text_utils.h"
#include "legacy/web_config.h"
#include "platform/console.h"
#include "platform/file_errors.h"
#include "platform/hardware.h"
#include "platform/interrupt.h"
#include "platform/private_file.h"
#include "platform/run_files.h"
#include "rng/mersenne_twister_rng.h"
#include "rng/rng_stream_rng.h"
#include "run/file_clash.h"
#include "platform/file_handle.h"

// WebRun keeps a pointer into this string as its path, so it must not be changed while a run is
// going on.
std::string gInputFileName;

namespace {

constexpr long kMaxRepetitions = 10000000;
constexpr int kVectorValueBuffer = 20;  // at most 19 characters and a terminator
constexpr const char* kResultError = "<RESULT>\nERROR\n</RESULT>\n";
// A long batch answers an interrupt within a fraction of a second.
constexpr long kPersonsBetweenInterruptChecks = 4096;

std::string Format(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

std::string Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    // A va_list can be walked only once, so the measuring pass takes a copy and the writing pass
    // the original.
    va_copy(copy, args);
    // Without a buffer, vsnprintf returns the length it would need, not counting the terminator:
    // "%d" with 42 gives 2, so three bytes are allocated. A negative result marks an error and
    // leaves a buffer of one byte.
    const int needed = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::vector<char> text(static_cast<std::size_t>(needed > 0 ? needed : 0) + 1);
    std::vsnprintf(text.data(), text.size(), format, args);
    va_end(args);
    return std::string(text.data());
}

// The message goes through %s, so a percent sign in a file name or value is not read as a
// conversion. The call path is fixed, unlike in WriteEngineError, where the exception brings its
// own.
void WriteErrorBlock(FILE* errorFile, const std::string& message) {
    WriteToFile(errorFile,
                "\n<ERROR>\n%s\n</ERROR>\n<CALLPATH>\nMain:RunWebVersion()\n</CALLPATH>\n",
                message.c_str());
}

void WriteEngineError(FILE* errorFile, const SimException& e) {
    WriteToFile(errorFile, "\n<ERROR>%s</ERROR>\n", e.GetMessage());
    WriteToFile(errorFile, "<CALLPATH>%s</CALLPATH>", e.GetCallPath());
}

// Non-empty comma-separated fields, as the vector values are counted.
std::vector<std::string> SplitFields(const std::string& text) {
    // Empty fields are dropped: "1,,2," gives "1" and "2". At the second comma `comma` equals
    // `pos`, so nothing is added, and the last comma moves `pos` to the end of the text.
    std::vector<std::string> fields;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t comma = text.find(',', pos);
        if (comma == std::string::npos) comma = text.size();
        if (comma > pos) fields.push_back(text.substr(pos, comma - pos));
        pos = comma + 1;
    }
    return fields;
}

short ShortOf(const char* text) { return static_cast<short>(std::atoi(text)); }

// A seed from its text; an absent seed or -1 takes the calendar time.
std::uint32_t NumericSeed(const WebConfigValue& seed) {
    // A negative value other than -1 is converted modulo 2^32, so -2 becomes 4294967294. On the
    // Mersenne Twister strategy absent seeds have been filled in by CheckMersenneTwisterSeeds, so
    // an absent seed gets here only on RngStream, where Build does not use the result.
    if (seed.present) {
        const long value = std::atol(seed.text.c_str());
        if (value != -1) return static_cast<std::uint32_t>(value);
    }
    return static_cast<std::uint32_t>(std::time(nullptr));
}

// One configuration-file run from settling to finishing.
class WebRun {
  public:
    WebRun(const char* path, WebConfig& config) : path_(path), c_(config) {}

    WebRunOutcome Execute() {
        // Stops at the first stage that fails. Finish stands on a line of its own because it has
        // to run after a failed stage as well.
        const bool completed = Settle() && Build() && RunPersons();
        const bool written = Finish();
        if (completed && written) return WebRunOutcome{true, false, ""};
        // Looked at only once success is ruled out, so an interrupt that arrives after the last
        // person does not turn a finished run into an interrupted one.
        if (platform::InterruptSeen()) return WebRunOutcome{false, true, "interrupted by the user"};
        // An empty reason means that the stop was reported in the error file, so the outcome
        // points there.
        if (stopReason_.empty()) stopReason_ = "see the error file '" + c_.errorFile.text + "'";
        return WebRunOutcome{false, false, stopReason_};
    }

  private:
    bool Settle();
    void RefuseFileClash() const;
    bool OpenOutput();
    bool CheckMersenneTwister();
    void CheckMersenneTwisterSeeds();
    void CheckRequired();
    bool CheckVectors();
    bool Build();
    bool SplitsTheBatch() const;
    Smoking_Simulator* BuildOnSharedTables(short cessationYear);
    bool RunPersons();
    bool RunVectorMode();
    bool SimulatePersons(const char* race, const char* sex, const char* yob, long count);
    void OpenTags(const char* race, const char* sex, const char* yob, const char* repeat);
    void CloseTags();
    bool Finish();
    bool FinishOutput();
    std::string NotWritten(const char* what, const std::string& path, int error);

    // Notes a problem without stopping, so that Settle can go on to the next check and look at
    // invalid_ later. The error file must be open by then.
    void Error(const std::string& message) {
        WriteErrorBlock(errorFile_.get(), message);
        invalid_ = true;
    }

    const char* path_;
    // The caller's own configuration, changed during Settle: default seeds and the default race
    // are written back into it, and the later stages read them from there.
    WebConfig& c_;
    platform::FilePtr errorFile_;
    // The run's own folder, where the output is written until it is complete.
    platform::RunFiles files_;
    // Declared after files_, so when an exception ends the run the handle is closed before the
    // run's folder object is destroyed.
    platform::FilePtr output_;
    // Remains true after output_ has been given away or reset, which tells FinishOutput that there
    // is an output to deal with.
    bool outputOpened_ = false;
    bool outputWhole_ = true;  // every write meant for the output reached it
    bool keepSegmentFiles_ = false;
    std::unique_ptr<Smoking_Simulator> simulator_;
    // Filled only when SplitsTheBatch holds; otherwise the simulator reads the table files itself.
    SharedTables tables_;     // the tables of a batch that is split
    std::string tableNotes_;  // what reading the tables wrote to the error console
    std::string strategy_;
    bool invalid_ = false;
    std::string stopReason_;  // set where a stop is reported on the console only
    // Set by Settle from a valid REPEAT outside vector mode. Vector mode works out a count for
    // each combination instead.
    long repeatCount_ = 0;
    SegmentPlan plan_{1, false};
};

// Files the run writes must not be files it reads, nor one another: refused
// before any of them is opened, like an error file that cannot be opened.
void WebRun::RefuseFileClash() const {
    const std::vector<RunFile> written = {{"output file", c_.outputFile.text},
                                          {"error file", c_.errorFile.text}};
    const std::vector<RunFile> read = {{"configuration file", path_},
                                       {"initiation table", c_.initProb.text},
                                       {"cessation table", c_.cessProb.text},
                                       {"mortality table", c_.mortProb.text},
                                       {"cigarettes-per-day table", c_.cpdData.text}};
    const std::string clash = FileClash(written, read);
    if (clash.empty()) return;
    const std::string message = clash + "\n";
    PrintError("%s", message.c_str());
    // Thrown rather than written to the error file, since that file is not open yet and may itself
    // be part of the clash.
    throw std::runtime_error(message);
}

bool WebRun::Settle() {
    RefuseFileClash();
    const bool hasErrorFile = c_.errorFile.present;
    if (hasErrorFile) {
        // The result is not judged here: the strategy is checked first, so an invalid strategy is
        // reported even when this open has failed.
        errorFile_.reset(std::fopen(c_.errorFile.text.c_str(), "w"));
    } else {
        stopReason_ = Format("Name for Error log file was not found in input file: %s", path_);
        PrintMessageFormatted("%s", stopReason_.c_str());
    }

    strategy_ = c_.rngStrategy.present && !c_.rngStrategy.text.empty() ? c_.rngStrategy.text
                                                                       : kRngStreamStrategy;
    if (strategy_ != kMersenneTwisterStrategy && strategy_ != kRngStreamStrategy) {
        stopReason_ = Format("The specified RNG strategy is invalid: '%s'", strategy_.c_str());
        PrintError("%s\n", stopReason_.c_str());
        return false;
    }

    if (hasErrorFile && !errorFile_) {
        const std::string message =
            Format("Specified error file: '%s' could not be opened for writing.\n",
                   c_.errorFile.text.c_str());
        PrintError("%s", message.c_str());
        throw std::runtime_error(message);
    }
    // Every later check writes to the error file, so the run cannot go on without one. The reason
    // is already in stopReason_.
    if (!hasErrorFile) return false;

    // Problems found while the configuration was read had to wait until the error file was open.
    // Writing them through Error also makes the run invalid.
    for (const std::string& problem : c_.problems) Error(problem);

    // A conflict with segments or threads ends the run at once, while the two checks that follow
    // only note their problems and let the rest be checked too.
    if (!CheckMersenneTwister()) return false;
    CheckMersenneTwisterSeeds();
    CheckRequired();

    // In vector mode REPEAT may be a list, so it is checked for each combination in RunVectorMode.
    if (!c_.vectorMode && c_.repeat.present) {
        if (IsValidNumReps(c_.repeat.text.c_str())) {
            repeatCount_ = std::atol(c_.repeat.text.c_str());
        } else {
            Error(
                Format("Invalid Number of Repetitions: %s,\nValue must be a positive integer with "
                       "a max value of %ld.",
                       c_.repeat.text.c_str(), kMaxRepetitions));
        }
    }

    plan_ = PlanSegments(strategy_.c_str(), c_.numSegments, c_.segmentsExplicit, c_.numThreads,
                         c_.repeat.c_str(), platform::HardwareThreads());
    // The problems gathered so far end the run here, before an output is created.
    if (invalid_) return false;

    // CheckVectors comes after the output has been opened, so a refusal there has an open output
    // to let go of.
    return OpenOutput() && (!c_.vectorMode || CheckVectors());
}

// The output is written in the run's own folder and takes the place of the
// output file when the run finishes (Finish).
bool WebRun::OpenOutput() {
    // Prepare returns 0 on success. If it fails, output_ stays null and is reported below in the
    // same way as a failed open.
    if (files_.Prepare(c_.outputFile.text) == 0) output_.reset(files_.OpenOutput("w"));
    outputOpened_ = output_ != nullptr;
    if (!output_) {
        Error(Format("Supplied Output file: '%s', could not be opened for writing.",
                     c_.outputFile.text.c_str()));
        return false;
    }
    return true;
}

bool WebRun::CheckMersenneTwister() {
    if (strategy_ != kMersenneTwisterStrategy) return true;
    static const char* const kSegmentsBlock =
        "MersenneTwister RNG cannot maintain IID properties with multiple segments. "
        "MersenneTwister is restricted to 1 segment. Use RngStream for multiple segments.";
    static const char* const kThreadsBlock =
        "MersenneTwister RNG cannot maintain IID properties with parallel execution. "
        "MersenneTwister is restricted to NUM_THREADS=1. Use RngStream for parallel execution.";
    // Both conflicts are reported when both exist: 4 segments with 1 thread gives one block, 4
    // segments with 2 threads gives two. A thread count of 0 is refused like any other value that
    // is not 1.
    if (c_.numSegments > 1) {
        Error(kSegmentsBlock);
        if (c_.numThreads != 1) Error(kThreadsBlock);
        return false;
    }
    if (c_.numThreads != 1) {
        Error(kThreadsBlock);
        return false;
    }
    return true;
}

void WebRun::CheckMersenneTwisterSeeds() {
    if (strategy_ != kMersenneTwisterStrategy) return;
    struct SeedCheck {
        // Not const, because the loop writes a default back through it.
        WebConfigValue* seed;
        NamedStream stream;
        const char* message;
    };
    const SeedCheck checks[] = {
        {&c_.seedInit, kInitiationStream,
         "Invalid Initiation Seed: '%s' found in input file: '%s'"},
        {&c_.seedCess, kCessationStream, "Invalid Cessation Seed: '%s' found in input file: '%s'"},
        {&c_.seedMort, kMortalityStream,
         "Invalid mortality seed (SEED_MORTALITY or legacy SEED_LIFETABLE / SEED_OCD): '%s' found "
         "in input file: '%s'"},
        {&c_.seedMisc, kIndividualStream,
         "Invalid Miscellaneous Seed: '%s' found in input file: '%s'"},
    };
    for (const SeedCheck& check : checks) {
        // The default is stored as text and marked as present, so it passes the same validity
        // check as a supplied seed, is converted by NumericSeed in Build and appears in the run
        // information.
        if (!check.seed->present) {
            if (check.seed == &c_.seedCess) PrintMessage("Using default Cessation Seed\n");
            check.seed->present = true;
            check.seed->text = DefaultMersenneTwisterSeedText(check.stream);
        }
        if (!IsValidSeed(check.seed->text.c_str())) {
            Error(Format(check.message, check.seed->text.c_str(), path_));
        }
    }
}

void WebRun::CheckRequired() {
    struct Required {
        const WebConfigValue* value;
        const char* message;
    };
    const Required files[] = {
        {&c_.initProb, "Initiation Probabilities file was not found in input file: '%s'"},
        {&c_.cessProb, "Cessation Probabilities file was not found in input file: '%s'"},
        {&c_.mortProb,
         "Mortality probabilities file (MORTALITY_PROB or legacy LIFETABLE_PROB / OCD_PROB) was "
         "not found in input file: '%s'"},
        {&c_.cpdData, "CPD Data file was not found in input file: '%s'"},
        {&c_.outputFile, "Output file was not found in input file: '%s'"},
    };
    // Goes through the whole list, so several missing files are reported in one run.
    for (const Required& r : files) {
        if (!r.value->present) Error(Format(r.message, path_));
    }
    // Race is the one person value with a default. It is stored in the configuration, so later
    // stages need not know that the line was absent.
    if (!c_.race.present) {
        c_.race.present = true;
        c_.race.text = "0";
    }
    if (!c_.sex.present) Error(Format("Sex value(s) was not found in input file: '%s'", path_));
    if (!c_.yob.present) {
        Error(Format("Year of Birth value(s) was not found in input file: '%s'", path_));
    }
}

// A list must be as long as the longest one, while a single value is reused for every combination.
// RACE=0, SEX=0,1 and YOB=1950,1960 gives two combinations; with three birth years the longest
// count is 3 and the two sexes are refused.
bool WebRun::CheckVectors() {
    const WebConfigValue* values[4] = {&c_.race, &c_.sex, &c_.yob, &c_.repeat};
    int counts[4];
    int combinations = 1;
    for (int i = 0; i < 4; ++i) {
        // An absent variable counts as 0 values, which passes the test below just as a single
        // value does.
        counts[i] = values[i]->present ? CountVectorValues(values[i]->text.c_str()) : 0;
        combinations = std::max(combinations, counts[i]);
    }
    bool failed = false;
    for (int i = 0; i < 4; ++i) {
        if (counts[i] > 1 && counts[i] != combinations) {
            WriteToFile(errorFile_.get(), "\n<ERROR>");
            WriteToFile(errorFile_.get(), "\nInvalid use of vector values in the input file.");
            WriteToFile(errorFile_.get(), "\nIf vector values are used for more than 1 variable,");
            WriteToFile(errorFile_.get(),
                        "\nthe same number of values must be supplied for each variable.");
            WriteToFile(errorFile_.get(),
                        "\n</ERROR>\n<CALLPATH>\nMain:RunWebVersion()\n</CALLPATH>\n");
            failed = true;
        }
    }
    // Each value of a combination is held in a buffer of fixed size: refuse what
    // would not fit instead of cutting it.
    static const char* const kNames[4] = {"RACE", "SEX", "YOB", "REPEAT"};
    // Stops after the first variable with a value that is too long, but reports each such value of
    // that variable.
    for (int i = 0; i < 4 && !failed; ++i) {
        if (!values[i]->present) continue;
        const std::string& text = values[i]->text;
        // A single value is measured as its whole text, because RunVectorMode copies it whole,
        // stray commas included. Lists are measured field by field.
        const std::vector<std::string> fields =
            counts[i] > 1 ? SplitFields(text) : std::vector<std::string>{text};
        for (const std::string& value : fields) {
            // 19 characters pass and 20 do not, since the last byte of the buffer is for the
            // terminator.
            if (value.size() < static_cast<std::size_t>(kVectorValueBuffer)) continue;
            WriteErrorBlock(
                errorFile_.get(),
                Format("Value '%s' of %s is longer than %d characters; vector values "
                       "are limited to %d characters.",
                       value.c_str(), kNames[i], kVectorValueBuffer - 1, kVectorValueBuffer - 1));
            failed = true;
        }
    }
    if (failed) output_.reset();
    return !failed;
}

// Builds the simulator, gives it a random source and writes the run information. An engine error
// is written to the error file and ends the run; Finish then releases whatever was built.
bool WebRun::Build() {
    try {
        // Worked out for either strategy, but used only in the Mersenne Twister branch.
        const std::uint32_t seeds[4] = {NumericSeed(c_.seedInit), NumericSeed(c_.seedCess),
                                        NumericSeed(c_.seedMort), NumericSeed(c_.seedMisc)};
        const short cessationYear =
            c_.cessationYear.present ? ShortOf(c_.cessationYear.text.c_str()) : 0;
        // Neither constructor call carries seeds; they come with the strategy set below, so no
        // person may be simulated before that.
        simulator_.reset(SplitsTheBatch() ? BuildOnSharedTables(cessationYear)
                                          : new Smoking_Simulator(
                                                c_.initProb.text.c_str(), c_.cessProb.text.c_str(),
                                                c_.mortProb.text.c_str(), c_.cpdData.text.c_str(),
                                                1, cessationYear));
        if (strategy_ == kRngStreamStrategy) {
            // The unique_ptr holds the generator while it is being initialized, so an exception
            // there does not leak it. release() then passes it to the simulator.
            std::unique_ptr<RngStreamRNG> rng(new RngStreamRNG());
            rng->initialize(c_.rngStreamSeeds);
            simulator_->setRNGStrategy(rng.release());
        } else {
            std::unique_ptr<MersenneTwisterRNG> rng(new MersenneTwisterRNG());
            rng->initialize(seeds[0], seeds[1], seeds[2], seeds[3]);
            simulator_->setRNGStrategy(rng.release());
        }
        // Written before the first person, so it stands ahead of the results. It shows the segment
        // count that was planned, not the one that was asked for.
        if (!gWithHoldTags) {
            const std::string rngStreamSeed =
                c_.rngStreamSeed.present ? c_.rngStreamSeed.text : DefaultRngStreamSeedText();
            WriteRunInfoTag(output_.get(), VLM_CORE_VERSION, c_.seedInit.c_str(),
                            c_.seedCess.c_str(), c_.seedMort.c_str(), c_.seedMisc.c_str(),
                            c_.cessationYear.c_str(), c_.initProb.c_str(), c_.cessProb.c_str(),
                            c_.mortProb.c_str(), c_.cpdData.c_str(), c_.outputFile.c_str(),
                            c_.errorFile.c_str(), strategy_.c_str(), rngStreamSeed.c_str(),
                            gInputFileName.c_str(), plan_.numSegments, c_.numThreads,
                            c_.numThreads != 1, plan_.autoSegments);
        }
    } catch (SimException& e) {
        WriteEngineError(errorFile_.get(), e);
        return false;
    }
    return true;
}

// One combination repeated on the RngStream strategy in more than one segment.
bool WebRun::SplitsTheBatch() const {
    // Build and RunPersons both ask this and must get the same answer: tables_ is loaded only when
    // it holds, and the segmented batch needs them. 1000 repetitions in 4 segments on RngStream
    // are split; without a REPEAT line, or in vector mode, nothing is.
    return !c_.vectorMode && c_.repeat.present && plan_.numSegments != 1 &&
           strategy_ != kMersenneTwisterStrategy;
}

// A batch that is split runs on shared tables: this simulator is built on them
// and the segments take them over, so the files are read once. What reading them
// writes to the error console is kept and written again where the segments take
// the tables, as when they read the files themselves.
Smoking_Simulator* WebRun::BuildOnSharedTables(short cessationYear) {
    // Records the error console until this function returns, so it has to be declared before the
    // tables are loaded.
    platform::TextRecorder notes(platform::Stream::Err, tableNotes_);
    tables_ =
        SharedTables::Load(c_.initProb.text, c_.cessProb.text, c_.mortProb.text, c_.cpdData.text);
    return new Smoking_Simulator(tables_.get(), 1, cessationYear);
}

// Each call needs a CloseTags on the same output, also for a combination that is refused, or the
// envelope stays open. WriteInputTag is called in both modes and is told itself whether tags are
// withheld.
void WebRun::OpenTags(const char* race, const char* sex, const char* yob, const char* repeat) {
    if (!gWithHoldTags) WriteToFile(output_.get(), "<SIMULATION>\n");
    WriteInputTag(output_.get(), race, sex, yob, repeat, gWithHoldTags);
    if (!gWithHoldTags) WriteToFile(output_.get(), "<RUN>\n");
}

void WebRun::CloseTags() {
    if (!gWithHoldTags) WriteToFile(output_.get(), "</RUN>\n</SIMULATION>\n");
}

// Returns false when an error other than a person's invalid input ends the run.
bool WebRun::SimulatePersons(const char* race, const char* sex, const char* yob, long count) {
    // The person is judged as written, so that no value wraps into another code on
    // its way to the engine's 16 bits. A refused person is refused once for every
    // repetition, as the simulator refuses it before drawing anything.
    const long raceValue = LongOf(race), sexValue = LongOf(sex), yobValue = LongOf(yob);
    // Holds the result of a check made once. The loop throws a copy for each repetition, so a
    // person refused here goes through the same catch block as one refused by the engine.
    std::optional<SimException> refusal;
    try {
        CheckPersonAgainstTables(*simulator_, raceValue, sexValue, yobValue,
                                 PersonRules::kValidation);
    } catch (const SimException& e) {
        refusal = e;
    }
    // Narrowed only after the check has seen the full values: as a long, 67486 is still different
    // from 1950, which is what it would become in 16 bits.
    const auto raceCode = static_cast<short>(raceValue);
    const auto sexCode = static_cast<short>(sexValue);
    const auto yobCode = static_cast<short>(yobValue);
    for (long i = 0; i < count; ++i) {
        // True for persons 0, 4096, 8192 and so on, so the output and the interrupt are also
        // looked at before the first person.
        if (i % kPersonsBetweenInterruptChecks == 0) {
            // An output that refuses writes (a full disk) is not written on in vain.
            if (platform::WriteError(output_.get()) != 0) return false;
            if (platform::InterruptRequested()) {
                WriteErrorBlock(errorFile_.get(), "Run interrupted by the user.");
                // The result block marks in the output where the run stopped; the reason is in the
                // error file.
                WriteToFile(output_.get(), "%s", kResultError);
                return false;
            }
        }
        try {
            if (refusal) throw *refusal;
            simulator_->RunSimulationSingle(raceCode, sexCode, yobCode, output_.get());
        } catch (SimException& e) {
            WriteEngineError(errorFile_.get(), e);
            WriteToFile(output_.get(), "%s", kResultError);
            // Invalid input costs only this repetition, so a refused person with a count of 3
            // leaves three error results and the function still returns true. Another kind of
            // error ends the run.
            if (e.GetType() != INPUT_ERROR) return false;
        }
    }
    return true;
}

bool WebRun::RunVectorMode() {
    const WebConfigValue* values[4] = {&c_.race, &c_.sex, &c_.yob, &c_.repeat};
    char buffers[4][kVectorValueBuffer] = {};
    int counts[4];
    int combinations = 1;
    for (int v = 0; v < 4; ++v) {
        counts[v] = values[v]->present ? CountVectorValues(values[v]->text.c_str()) : 0;
        combinations = std::max(combinations, counts[v]);
        if (counts[v] <= 1 && values[v]->present) {
            // Copies the terminator as well. The text fits because CheckVectors has limited it to
            // 19 characters, so that check must come before this function.
            std::memcpy(buffers[v], values[v]->text.c_str(), values[v]->text.size() + 1);
        }
    }
    char* race = buffers[0];
    char* sex = buffers[1];
    char* yob = buffers[2];
    char* repeat = buffers[3];
    for (int i = 0; i < combinations; ++i) {
        for (int v = 0; v < 4; ++v) {
            // Only lists are loaded anew; a single value stays in its buffer from the loop above.
            // SEX=0,1 with YOB=1950 runs 0 with 1950 and then 1 with 1950.
            if (counts[v] > 1) LoadValue(buffers[v], values[v]->text.c_str(), i);
        }
        OpenTags(race, sex, yob, repeat);
        // Without a REPEAT line each combination is simulated once.
        long count = 1;
        if (c_.repeat.present) {
            // A bad repetition count refuses its own combination only: it gets an error result and
            // closed tags, and the loop goes on with the next one.
            if (!IsValidNumReps(repeat)) {
                WriteToFile(errorFile_.get(),
                            "\n<ERROR>\nInvalid Number of Repetitions: %s, \n Value must be a "
                            "positive integer with a max value of %ld.\n</ERROR>",
                            repeat, kMaxRepetitions);
                WriteToFile(errorFile_.get(), "\n<CALLPATH>\nMain:RunWebVersion()\n</CALLPATH>");
                WriteToFile(output_.get(), "%s", kResultError);
                CloseTags();
                continue;
            }
            count = std::atol(repeat);
        }
        const bool goOn = SimulatePersons(race, sex, yob, count);
        // Closed before the result is looked at, so the envelope is complete even when the run
        // ends here.
        CloseTags();
        if (!goOn) return false;
    }
    return true;
}

bool WebRun::RunPersons() {
    if (c_.vectorMode) return RunVectorMode();
    const char* race = c_.race.text.c_str();
    const char* sex = c_.sex.text.c_str();
    const char* yob = c_.yob.text.c_str();
    OpenTags(race, sex, yob, c_.repeat.c_str());
    if (!SplitsTheBatch()) {
        // repeatCount_ is valid here, because Settle refuses the run when REPEAT does not pass its
        // check.
        const bool goOn = SimulatePersons(race, sex, yob, c_.repeat.present ? repeatCount_ : 1);
        CloseTags();
        return goOn;
    }
    // The batch holds plain pointers to strings and tables of this run, which must not change
    // until RunSegmentedBatch returns.
    SegmentedBatch batch{};
    batch.initPath = c_.initProb.text.c_str();
    batch.cessPath = c_.cessProb.text.c_str();
    batch.mortPath = c_.mortProb.text.c_str();
    batch.cpdPath = c_.cpdData.text.c_str();
    // Two paths for one output: outputPath is the name from the configuration, writePath the place
    // in the run's folder where it is written until it is complete.
    batch.outputPath = c_.outputFile.text.c_str();
    batch.writePath = files_.OutputWritePath().c_str();
    batch.segmentFolder = files_.Folder().c_str();
    batch.race = race;
    batch.sex = sex;
    batch.yearOfBirth = yob;
    batch.repeat = repeatCount_;
    batch.cessationYear = c_.cessationYear.present ? ShortOf(c_.cessationYear.text.c_str()) : 0;
    std::memcpy(batch.seeds, c_.rngStreamSeeds, sizeof batch.seeds);
    batch.numSegments = plan_.numSegments;
    batch.threads = c_.numThreads;
    batch.hardwareThreads = platform::HardwareThreads();
    batch.errorFile = errorFile_.get();
    batch.withholdTags = gWithHoldTags;
    batch.tables = tables_.get();
    batch.tableNotes = tableNotes_.c_str();
    // Hands over the open output, which leaves output_ null. That is why CloseTags is not called
    // on this path and the batch is given withholdTags instead.
    const SegmentedOutcome outcome = RunSegmentedBatch(batch, output_.release());
    // Kept for FinishOutput, which can no longer see write errors on a handle that was given away.
    outputWhole_ = outcome.outputWhole;
    keepSegmentFiles_ = outcome.keepFiles;
    return outcome.completed;
}

// A file the run could not write fails the run; the reason is the host's.
std::string WebRun::NotWritten(const char* what, const std::string& path, int error) {
    const std::string reason = Format("%s '%s' could not be written: %s", what, path.c_str(),
                                      platform::ErrorText(error).c_str());
    // The first reason is kept, so a failed error file does not replace the failed output that
    // came before it.
    if (stopReason_.empty()) stopReason_ = reason;
    return reason;
}

// Closes the output and puts it in place when it is whole; an output that is
// not whole is dropped, so that an earlier output stays as it was. A failed
// run's segment files stay in its folder, which the console names.
bool WebRun::FinishOutput() {
    // A run that stopped before opening its output has nothing to close or put in place, which is
    // not a failure of its own.
    if (!outputOpened_) return true;
    int error = platform::CloseFile(output_.release());
    // Put in place only after a close without error, since buffered results can still fail to
    // reach the disk at that point. The same variable then carries a failure of either step to the
    // report below.
    if (error == 0 && outputWhole_) error = files_.CommitOutput();
    if (error != 0) {
        WriteErrorBlock(errorFile_.get(), NotWritten("Output file", c_.outputFile.text, error));
    }
    if (keepSegmentFiles_) {
        files_.Keep();
        PrintError("  [INFO] The temporary files of the failed run are kept in: %s\n",
                   files_.Folder().c_str());
    }
    // An output that is not whole fails the run even when closing it gave no error.
    return error == 0 && outputWhole_;
}

// Closes the output and the error file. Results or error blocks that did not
// reach their file (a full disk, say) make the run fail: the reason goes to the
// error file (for the output) and to the host. Only a regular file is removed
// for being empty: an error file named /dev/null stays what it is.
bool WebRun::Finish() {
    // Comes first because it may still write an error block, so the error file has to be open.
    bool written = FinishOutput();
    if (errorFile_) {
        // Asked before the close, while there is still a position to ask for. The file was opened
        // with "w", so position 0 means that nothing was reported.
        const bool empty = std::ftell(errorFile_.get()) == 0;
        const int error = platform::CloseFile(errorFile_.release());
        if (error != 0) {
            // Called for its effect on stopReason_; the error file cannot take the message itself.
            NotWritten("Error file", c_.errorFile.text, error);
            written = false;
        } else if (empty && platform::KindAt(c_.errorFile.text) == platform::PathKind::Regular) {
            std::remove(c_.errorFile.text.c_str());
        }
    }
    // The simulator may have been built on tables_, so it is released before them.
    simulator_.reset();
    tables_.reset();
    return written;
}

}  // namespace

WebRunOutcome RunWebVersionWithOutcome(const char* path) {
    // Drops an interrupt left over from an earlier run, which would otherwise stop this one at its
    // first check.
    platform::ClearInterrupt();
    // A std::string must not be built from a null pointer, so null becomes an empty name.
    gInputFileName = path != nullptr ? path : "";
    // A NOTAGS line withholds the envelope of its own run only: every run starts
    // from the default, whatever an earlier run's file said.
    gWithHoldTags = false;
    platform::FilePtr file(std::fopen(gInputFileName.c_str(), "r"));
    if (!file) {
        throw std::runtime_error("The specified input file '" + gInputFileName +
                                 "' could not be opened for reading.\n");
    }
    WebConfig config;
    ReadWebConfig(file.get(), gInputFileName.c_str(), config);
    // Closed before the run begins, as everything needed from it is now in `config`.
    file.reset();
    WebRun run(gInputFileName.c_str(), config);
    return run.Execute();
}

// Interrupted and failed runs both give 1; a caller that must tell them apart uses
// RunWebVersionWithOutcome. Exceptions pass through, for example when the configuration file
// cannot be opened.
int RunWebVersion(const char* path) { return RunWebVersionWithOutcome(path).completed ? 0 : 1; }
