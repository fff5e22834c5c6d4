/*
 * Turns a stream of KEY=value lines into a WebConfig, one line at a time. ReadWebConfig fetches a
 * line, ReadLine compares an upper-cased copy with the key table, cuts out the value, and Apply
 * stores it. Most values are kept as raw text with a flag telling that they were given; segment
 * and thread counts and the stream seeds are converted at once, and NOTAGS changes a global
 * instead of the config. Checks on the year and the stream seeds wait until the last line, since a
 * later line may replace an earlier value.
 */
#include "legacy/web_config.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/console_print.h"
#include "engine/smoking_simulator.h"
#include "legacy/text_utils.h"

namespace {

// Room for 999 characters and the terminator. ReadLine's copy has the same size, so whatever fgets
// delivered fits there too.
constexpr int kLineBuffer = 1000;

// The values index kKeys, so a new key needs its row at the same position in that table. A key
// without a row would leave a null text there, which ReadLine passes to strlen.
enum Key {
    kSeedInit,
    kSeedCess,
    kSeedOcd,
    kSeedLifetable,
    kSeedMortality,
    kSeedMisc,
    kSex,
    kRace,
    kYob,
    kRepeat,
    kInitProb,
    kCessProb,
    kOcdProb,
    kLifetableProb,
    kMortalityProb,
    kCpdQuintiles,
    kCpdData,
    kOutputFile,
    kErrorFile,
    kRngStrategy,
    kRngStreamSeed,
    kCessationYr,
    kNoTags,
    kNumSegments,
    kNumThreads,
    kKeyCount
};

// Keys are compared with the upper-cased line, so they must be written in capitals here. Paths and
// other case-sensitive values need fromUpper false, or they would reach the config in capitals.
struct KeySpec {
    const char* key;
    bool atStart;    // must begin the line; otherwise found anywhere
    bool fromUpper;  // value taken from the upper-cased line
};

// In the order every line is tested.
constexpr KeySpec kKeys[kKeyCount] = {
    {"SEED_INIT=", true, true},
    {"SEED_CESS=", true, true},
    {"SEED_OCD=", true, true},
    {"SEED_LIFETABLE=", true, true},
    {"SEED_MORTALITY=", true, true},
    {"SEED_MISC=", true, true},
    {"SEX=", false, true},
    {"RACE=", false, true},
    {"YOB=", false, true},
    {"REPEAT=", false, true},
    {"INIT_PROB=", false, false},
    {"CESS_PROB=", false, false},
    {"OCD_PROB=", false, false},
    {"LIFETABLE_PROB=", false, false},
    {"MORTALITY_PROB=", false, false},
    {"CPD_QUINTILES=", false, false},
    {"CPD_DATA=", false, false},
    {"OUTPUTFILE=", false, false},
    {"ERRORFILE=", false, false},
    {"RNGSTRATEGY=", false, false},
    {"RNGSTREAM_SEED=", false, false},
    {"CESSATION_YR=", false, false},
    {"NOTAGS", false, false},
    {"NUM_SEGMENTS=", false, true},
    {"NUM_THREADS=", false, true},
};

// Characters from `from` up to `end` with every space (code 32 only) removed.
std::string ValueAt(const char* line, std::size_t from, std::size_t end) {
    std::string value;
    for (std::size_t i = from; i < end; ++i) {
        if (line[i] != ' ') value += line[i];
    }
    return value;
}

// Fills the seeds from the left and skips empty fields: "1,,2" sets the first two to 1 and 2, and
// the other four keep what they held. Reading stops after the sixth number.
void ParseRngStreamSeed(const std::string& value, std::uint32_t seeds[6]) {
    int read = 0;
    std::size_t pos = 0;
    while (read < 6 && pos < value.size()) {
        std::size_t comma = value.find(',', pos);
        if (comma == std::string::npos) comma = value.size();
        if (comma > pos) {
            const std::string field = value.substr(pos, comma - pos);
            // Parsed in 64 bits and then reduced modulo 2^32, so values above the signed 32-bit
            // range survive: 4294967295 is kept as it is, while 4294967297 becomes 1. A field
            // without digits gives 0.
            seeds[read++] = static_cast<std::uint32_t>(std::strtoll(field.c_str(), nullptr, 10));
        }
        pos = comma + 1;
    }
    if (read < 6)
        PrintError("Error: RNGSTREAM_SEED must contain exactly 6 comma-delimited integers.\n");
}

// The flag keeps a key given with no value apart from one that was left out: c_str() returns an
// empty text for the first and null for the second.
void SetValue(WebConfigValue& target, const std::string& value) {
    target.present = true;
    target.text = value;
}

// Stores one value under its key. Repeated keys overwrite each other, so the last line read wins.
void Apply(int key, const std::string& value, WebConfig& c) {
    switch (key) {
        case kSeedInit:
            SetValue(c.seedInit, value);
            break;
        case kSeedCess:
            SetValue(c.seedCess, value);
            break;
        // These three keys share one setting, as the three matching probability keys below do;
        // whichever comes last in the file decides it.
        case kSeedOcd:
        case kSeedLifetable:
        case kSeedMortality:
            SetValue(c.seedMort, value);
            break;
        case kSeedMisc:
            SetValue(c.seedMisc, value);
            break;
        case kSex:
            SetValue(c.sex, value);
            break;
        case kRace:
            SetValue(c.race, value);
            break;
        case kYob:
            SetValue(c.yob, value);
            break;
        case kRepeat:
            SetValue(c.repeat, value);
            break;
        case kInitProb:
            SetValue(c.initProb, value);
            break;
        case kCessProb:
            SetValue(c.cessProb, value);
            break;
        case kOcdProb:
        case kLifetableProb:
        case kMortalityProb:
            SetValue(c.mortProb, value);
            break;
        case kCpdQuintiles:
            // Accepted from older files; no table of the run reads it.
            break;
        case kCpdData:
            SetValue(c.cpdData, value);
            break;
        case kOutputFile:
            SetValue(c.outputFile, value);
            break;
        case kErrorFile:
            SetValue(c.errorFile, value);
            break;
        case kRngStrategy:
            SetValue(c.rngStrategy, value);
            break;
        case kRngStreamSeed:
            SetValue(c.rngStreamSeed, value);
            ParseRngStreamSeed(value, c.rngStreamSeeds);
            break;
        case kCessationYr:
            SetValue(c.cessationYear, value);
            break;
        case kNoTags:
            gWithHoldTags = true;
            break;
        case kNumSegments:
            // "-1" needs its own branch because IsPosShortInt accepts no sign. It also takes back
            // an earlier explicit count. Text that passes neither test leaves the setting as it
            // was.
            if (value == "-1") {
                c.numSegments = -1;
                c.segmentsExplicit = false;
            } else if (IsPosShortInt(value.c_str())) {
                const int segments = std::atoi(value.c_str());
                // At least one segment is needed, so 0 becomes 1 and still counts as an explicit
                // choice.
                c.numSegments = segments < 1 ? 1 : segments;
                c.segmentsExplicit = true;
            }
            break;
        case kNumThreads:
            if (value == "-1") {
                c.numThreads = -1;
            } else if (IsPosShortInt(value.c_str())) {
                const int threads = std::atoi(value.c_str());
                // Zero threads means automatic here, unlike zero segments, which become 1.
                c.numThreads = threads == 0 ? -1 : threads;
            }
            break;
        default:
            break;
    }
    // A comma in one of these four, as in SEX=M,F, marks a list of values and switches the whole
    // configuration to vector mode.
    if ((key == kSex || key == kRace || key == kYob || key == kRepeat) &&
        value.find(',') != std::string::npos) {
        c.vectorMode = true;
    }
}

void ReadLine(const char* line, WebConfig& config) {
    const std::size_t length = std::strlen(line);
    std::size_t effective = length;
    // Leaves the line end out of the value. "SEX=M\r\n" is 7 characters long; both steps together
    // bring it to 5, so the value is "M". A last line without a line end loses nothing.
    if (std::strchr(line, '\r') != nullptr && effective > 0) --effective;
    if (std::strchr(line, '\n') != nullptr && effective > 0) --effective;

    char upper[kLineBuffer];
    // The extra byte copies the terminator, which the searches in the copy depend on. The original
    // line stays untouched for values that keep their case.
    std::memcpy(upper, line, length + 1);
    Str_toupper(upper);

    for (int key = 0; key < kKeyCount; ++key) {
        const KeySpec& spec = kKeys[key];
        const std::size_t keyLength = std::strlen(spec.key);
        const bool matched = spec.atStart ? std::strncmp(upper, spec.key, keyLength) == 0
                                          : std::strstr(upper, spec.key) != nullptr;
        if (!matched) continue;
        // A line that ends right after its key is still applied, with an empty value. NOTAGS works
        // this way, as it carries no value.
        const std::string value = keyLength < effective
                                      ? ValueAt(spec.fromUpper ? upper : line, keyLength, effective)
                                      : std::string();
        Apply(key, value, config);
    }
}

// True when the rest of an over-long chunk is only its line end; otherwise the
// rest of the line is consumed.
bool OnlyLineEndFollows(FILE* file) {
    // Held as an int so that EOF stays distinct from every character. When the answer is false the
    // stream stands at the start of the next line, which keeps the caller's line count right.
    int c = std::fgetc(file);
    if (c == '\r') c = std::fgetc(file);
    if (c == EOF || c == '\n') return true;
    while (c != EOF && c != '\n') c = std::fgetc(file);
    return false;
}

// Values the run cannot use, judged once the last line has set them.
void CheckSettledValues(const char* path, WebConfig& config) {
    // A bad value is only reported in problems; the text itself stays in the config, so the caller
    // must look at that list before using it.
    const WebConfigValue& year = config.cessationYear;
    if (year.present && !IsValidImmCessYear(year.text.c_str())) {
        config.problems.push_back("Invalid Immediate Cessation Year: '" + year.text +
                                  "' found in input file: '" + path + "'. Valid values are 0, " +
                                  std::to_string(wMIN_IMMEDIATE_CESSATION_YEAR) + "-" +
                                  std::to_string(wSIM_CUTOFF_YEAR) + ".");
    }
    // From state zero the generator never moves: every draw would be the same number.
    const std::uint32_t* seeds = config.rngStreamSeeds;
    // Six fields without digits end up here as well, since they parse to 0.
    if (std::all_of(seeds, seeds + 6, [](std::uint32_t seed) { return seed == 0; })) {
        config.problems.push_back("Invalid RNGSTREAM_SEED: '" + config.rngStreamSeed.text +
                                  "' found in input file: '" + path +
                                  "'. The six seed values must not all be zero.");
    }
}

}  // namespace

// The file is read from its current position and left open for the caller. The settled values must
// be checked after the loop, when no later line can change them.
void ReadWebConfig(FILE* file, const char* path, WebConfig& config) {
    char line[kLineBuffer];
    int lineNumber = 0;
    while (std::fgets(line, sizeof line, file) != nullptr) {
        ++lineNumber;
        const std::size_t length = std::strlen(line);
        // A full buffer without a newline is not yet too long: a line of exactly 999 characters
        // fits, and only its line end is still unread. The last test consumes input, so it must
        // come after the two cheap ones.
        if (length == sizeof line - 1 && line[length - 1] != '\n' && !OnlyLineEndFollows(file)) {
            config.problems.push_back("Line " + std::to_string(lineNumber) + " of input file '" +
                                      path + "' is longer than " + std::to_string(kLineBuffer - 1) +
                                      " characters and was not read.");
            // The part already in the buffer is dropped too, so a cut-off path or number never
            // becomes a setting.
            continue;
        }
        ReadLine(line, config);
    }
    CheckSettledValues(path, config);
}
