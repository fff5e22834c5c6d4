// Loader of the initiation and cessation probability tables, in the CSV layout
// (cohorts named in the header) and the legacy layout (a dimensions line).
#include <climits>
#include <cstring>
#include <vector>

#include "engine/smoking_simulator.h"
#include "engine/table_file.h"
#include "engine/table_storage.h"
#include "platform/console.h"

namespace {

using namespace table_io;

constexpr int kLimit = 500;

// One loader serves both tables. The initiation table defines the race, sex and cohort counts and
// the cohort years, and writes them to the simulator; the cessation table is compared with them
// and brings only its own ages and probabilities. After the layout-specific start, both layouts
// share the checks, the allocation and ReadRows.
class ProbabilityLoader {
  public:
    ProbabilityLoader(Smoking_Simulator& sim, const char* path, DataType type)
        : sim_(sim),
          path_(path),
          initiation_(type == INITIATION_DATA),
          csv_(IsCsvPath(path)),
          file_(path, csv_, kTableLineBuffer) {}

    void Run() {
        RequireOpen(file_);
        if (csv_) {
            // The header comes first, because the number of cohorts it names gives the line length
            // that the scan of the rows needs.
            ReadCsvHeaderCohorts();
            ScanCsvDimensions();
        } else {
            ReadLegacyDimensions();
        }
        // The counts are checked before they size the legacy line buffer and the table, and before
        // Allocate casts them to short.
        CheckCounts();
        if (!csv_) SizeRowsFromHeader();
        CheckAges();
        // The cohorts are stored after this step because Allocate creates the arrays of cohort
        // years that they go into.
        Allocate();
        if (csv_) {
            StoreCsvCohorts();
        } else {
            // The legacy cohort line follows the dimensions line. It must be taken here, or
            // ReadRows would read it as a data row.
            ReadLegacyCohorts();
        }
        ReadRows();
    }

  private:
    // Takes the cohorts from the column names after the keys. They are kept in vectors for now,
    // since the simulator's arrays are not allocated until the counts have been checked.
    void ReadCsvHeaderCohorts() {
        FieldSplitter header(ReadCsvHeader(file_));
        hasRace_ = HeaderStartsWithRace(path_, header.Next());
        if (hasRace_) header.Next();  // SEX
        header.Next();                // AGE
        while (const char* field = header.Next()) {
            long start = ToLong(field);
            const char* dash = std::strchr(field, '-');
            csvStarts_.push_back(start);
            // A column named 1908-1912 gives the years 1908 and 1912; a plain 1908 is a cohort of
            // one year. The legacy layout insists on the range form.
            csvEnds_.push_back(dash != nullptr ? ToLong(dash + 1) : start);
        }
        if (csvStarts_.empty()) {
            throw SimException::Formatted(
                "Error", GENERAL_ERROR, kLimit,
                "CSV header in %s must have %sSEX,AGE followed by >=1 cohort column.", path_,
                hasRace_ ? "RACE," : "");
        }
        cohorts_ = static_cast<long long>(csvStarts_.size());
        dimensionsLine_ = 2;
        // ScanCsvDimensions reads the data rows next, and they may be longer than the starting
        // buffer.
        SizeRowsFromHeader();
    }

    // A row holds its codes and one cell per cohort: the lines after the header
    // may be as long as that many fields need.
    void SizeRowsFromHeader() {
        file_.SetLineBuffer(DataLineBuffer((hasRace_ ? 3 : 2) + cohorts_));
    }

    // The CSV layout has no dimensions line: races, sexes and ages come from the rows.
    void ScanCsvDimensions() {
        // Without a RACE column every row is race 0 (and field 0 is the sex).
        const int keyFields = hasRace_ ? 3 : 2;
        // Asks for the ranges of race, sex and age: fields 0, 1 and 2 with a RACE column. Without
        // one the fields are 0, 0 and 1, and the first range is ignored.
        const std::vector<FieldRange> ranges = ScanFieldRanges(
            file_, keyFields, {0, keyFields - 2, keyFields - 1}, "No data rows in CSV file %s");
        // Codes start at 0, so the count is the highest code plus one: race codes 0 to 3 give 4
        // races. A code that no row uses still gets its place in the table.
        races_ = hasRace_ ? ranges[0].max + 1LL : 1;
        sexes_ = ranges[1].max + 1LL;
        minAge_ = ranges[2].min;
        maxAge_ = ranges[2].max;
    }

    void ReadLegacyDimensions() {
        // The returned line number is kept for the message in CheckCounts.
        dimensionsLine_ = ReadLegacyPreamble(file_, kLegacyPreamble);
        RowFields dims(file_, 5);
        // The legacy line gives races, sexes, cohorts, lowest age and highest age, in this order.
        races_ = dims.NextLong();
        sexes_ = dims.NextLong();
        cohorts_ = dims.NextLong();
        minAge_ = dims.NextLong();
        maxAge_ = dims.NextLong();
    }

    void CheckCounts() {
        // The initiation table is free to set the counts, within what a short holds. The cessation
        // table must repeat them exactly, because persons are looked up by the same race, sex and
        // cohort in both.
        if (initiation_) {
            if (races_ < 1 || sexes_ < 1 || cohorts_ < 1) {
                throw SimException::Formatted(
                    "Error", GENERAL_ERROR, kLimit,
                    "Invalid value read in for dimensions from file %s. Race: %d, Sex: %d, "
                    "Cohorts: %d. Expected all values > 0. Check that the dimensions line (line "
                    "%d) is correctly formatted as: race_count,sex_count,cohort_count,min_age,"
                    "max_age",
                    path_, static_cast<int>(races_), static_cast<int>(sexes_),
                    static_cast<int>(cohorts_), static_cast<int>(dimensionsLine_));
            }
            CheckRange(path_, "the number of races", races_, 1, SHRT_MAX);
            CheckRange(path_, "the number of sexes", sexes_, 1, SHRT_MAX);
            CheckRange(path_, "the number of birth cohorts", cohorts_, 1, SHRT_MAX);
        } else if (races_ != sim_.gwNumRaces || sexes_ != sim_.gwNumSexes ||
                   cohorts_ != sim_.gwNumCohorts) {
            throw SimException::Formatted(
                "Error", GENERAL_ERROR, kLimit,
                "Mismatch between cohort values from Initiation and Cessation Files.\n"
                "            Race: Init = %d, Cess = %d\nSex: Init = %d, Cess = %d\n"
                "Num Cohorts: Init = %d, Cess = %d\n",
                sim_.gwNumRaces, static_cast<int>(races_), sim_.gwNumSexes,
                static_cast<int>(sexes_), sim_.gwNumCohorts, static_cast<int>(cohorts_));
        }
    }

    void CheckAges() {
        CheckAgeRange(path_, minAge_, maxAge_);
        // The age limits are stored in shorts. The lower bound of 1 also refuses a table whose
        // only age is 0.
        CheckRange(path_, "the maximum age", maxAge_, 1, SHRT_MAX);
    }

    // Ages vary fastest, then cohort, sex and race. With ages 0 to 99, 5 cohorts and 2 sexes, the
    // strides are 100 per cohort, 500 per sex and 1000 per race. Initiation and cessation keep
    // separate strides, as their age ranges may differ.
    void Allocate() {
        long long ages = maxAge_ - minAge_ + 1;
        // The size is checked in long long, before the strides are cast to int.
        long long cells = CheckedCells(file_, {races_, sexes_, cohorts_, ages});
        int cohortStride = static_cast<int>(ages);
        int sexStride = static_cast<int>(ages * cohorts_);
        int raceStride = static_cast<int>(ages * cohorts_ * sexes_);
        if (initiation_) {
            sim_.gwNumRaces = static_cast<short>(races_);
            sim_.gwNumSexes = static_cast<short>(sexes_);
            sim_.gwNumCohorts = static_cast<short>(cohorts_);
            // The cohort years are 0 until StoreInitiationCohort fills them in, one cohort after
            // another.
            ReplaceArray<short>(sim_.gwYOBCohortStartYrs, cohorts_, 0);
            ReplaceArray<short>(sim_.gwYOBCohortEndYrs, cohorts_, 0);
            sim_.gwMinInitAge = static_cast<short>(minAge_);
            sim_.gwMaxInitAge = static_cast<short>(maxAge_);
            sim_.giInitCohortStride = cohortStride;
            sim_.giInitSexStride = sexStride;
            sim_.giInitRaceStride = raceStride;
            ReplaceArray(sim_.gdInitProbs, cells, kNoData);
            // Taken after ReplaceArray, which sets the simulator's pointer to the new array.
            table_ = sim_.gdInitProbs;
        } else {
            sim_.gwMinCessAge = static_cast<short>(minAge_);
            sim_.gwMaxCessAge = static_cast<short>(maxAge_);
            sim_.giCessCohortStride = cohortStride;
            sim_.giCessSexStride = sexStride;
            sim_.giCessRaceStride = raceStride;
            // Only the cessation members change in this branch; the counts and cohort years stay
            // as the initiation table left them.
            ReplaceArray(sim_.gdCessProbs, cells, kNoData);
            table_ = sim_.gdCessProbs;
        }
        cohortStride_ = cohortStride;
        sexStride_ = sexStride;
        raceStride_ = raceStride;
    }

    // Stores the header's cohorts for the initiation table. For cessation it compares them column
    // by column, so a cohort index means the same years in both tables. The years are compared as
    // long, without narrowing.
    void StoreCsvCohorts() {
        for (int c = 0; c < static_cast<int>(cohorts_); ++c) {
            if (initiation_) {
                StoreInitiationCohort(c, csvStarts_[c], csvEnds_[c]);
            } else if (csvStarts_[c] != sim_.gwYOBCohortStartYrs[c] ||
                       csvEnds_[c] != sim_.gwYOBCohortEndYrs[c]) {
                throw SimException::Formatted(
                    "Error", GENERAL_ERROR, kLimit,
                    "Mismatching cohorts between Initiation and Cessation files at column %d: "
                    "init=%d-%d, cess=%d-%d.",
                    c, sim_.gwYOBCohortStartYrs[c], sim_.gwYOBCohortEndYrs[c],
                    static_cast<int>(csvStarts_[c]), static_cast<int>(csvEnds_[c]));
            }
        }
    }

    // Cohorts must also be ascending and disjoint: the person lookup is a binary
    // search over them.
    void StoreInitiationCohort(int c, long start, long end) {
        // A start year of 0 is accepted, but the end must be at least 1 and not before the start.
        if (end < 1 || start < 0 || end < start) {
            throw SimException::Formatted(
                "Error", GENERAL_ERROR, kLimit,
                "Invalid Year of Birth Cohort value(s).\nStart Year = %d, End Year = %d.\nRead "
                "in from file %s for cohort range: %d\n\n\n",
                static_cast<int>(start), static_cast<int>(end), path_, c);
        }
        // Checking the end is enough for both casts below, since the start lies between 0 and the
        // end.
        CheckRange(path_, "a birth cohort year", end, 1, SHRT_MAX);
        // Compares with the cohort stored just before, so cohorts have to be stored from 0
        // upwards. After 1950-1954, a start of 1954 is refused and 1955 is accepted; gaps between
        // cohorts are allowed.
        if (c > 0 && start <= sim_.gwYOBCohortEndYrs[c - 1]) {
            throw SimException::Formatted(
                "Error", GENERAL_ERROR, kLimit,
                "Birth cohorts in file %s must be ascending and must not overlap: cohort %d "
                "(%d-%d) follows %d-%d.",
                path_, c, static_cast<int>(start), static_cast<int>(end),
                sim_.gwYOBCohortStartYrs[c - 1], sim_.gwYOBCohortEndYrs[c - 1]);
        }
        sim_.gwYOBCohortStartYrs[c] = static_cast<short>(start);
        sim_.gwYOBCohortEndYrs[c] = static_cast<short>(end);
    }

    void ReadLegacyCohorts() {
        if (!file_.ReadLine()) {
            throw SimException::Formatted("Error", GENERAL_ERROR, kLimit,
                                          "Error reading second DATA line of file %s", path_);
        }
        FieldSplitter fields(file_.Text());
        // The first three fields stand over the race, sex and age columns of the rows and name no
        // cohort.
        for (int skipped = 0; skipped < 3; ++skipped) fields.Next();
        for (int c = 0; c < static_cast<int>(cohorts_); ++c) {
            char* field = fields.Next();
            // A field that is missing, because the line has fewer cohorts than the dimensions line
            // states, is treated like one without a dash.
            char* dash = field != nullptr ? std::strchr(field, '-') : nullptr;
            if (dash == nullptr) {
                throw SimException::Formatted(
                    "Error", GENERAL_ERROR, kLimit,
                    "Error parsing cohort header at position %d. Expected format 'YYYY-YYYY' "
                    "(e.g., '1908-1908') but found invalid or missing value. File: %s. This "
                    "usually means the file header uses single-year format (e.g., '1908') "
                    "instead of range format. Please convert headers to use range format.",
                    c, path_);
            }
            *dash = '\0';
            long start = ToLong(field);
            // A result of 0 counts as a year only when the text begins with the digit 0. For a
            // field such as abc-1950 the start gives 0 but begins with a letter, so it is
            // reported.
            if (start == 0 && field[0] != '0') {
                throw SimException::Formatted(
                    "Error", GENERAL_ERROR, kLimit,
                    "Error parsing cohort start year at position %d. Could not parse '%s' as "
                    "integer. File: %s. Header may be missing or in wrong format.",
                    c, field, path_);
            }
            const char* endText = dash + 1;
            if (*endText == '\0') {
                throw SimException::Formatted(
                    "Error", GENERAL_ERROR, kLimit,
                    "Error parsing cohort end year at position %d. Expected format 'YYYY-YYYY' "
                    "but found invalid or missing value. File: %s",
                    c, path_);
            }
            long end = ToLong(endText);
            if (initiation_) {
                StoreInitiationCohort(c, start, end);
            } else {
                CompareLegacyCohort(c, start, end);
            }
        }
    }

    void CompareLegacyCohort(int c, long start, long end) {
        // Picks the pair of years to report: the start years when they differ, otherwise the end
        // years. For 1950-1954 against 1950-1955 the message gives 1954 and 1955; equal cohorts
        // return without an error.
        long initValue = sim_.gwYOBCohortStartYrs[c], cessValue = start;
        if (start == initValue) {
            if (end == sim_.gwYOBCohortEndYrs[c]) return;
            initValue = sim_.gwYOBCohortEndYrs[c];
            cessValue = end;
        }
        throw SimException::Formatted(
            "Error", GENERAL_ERROR, kLimit,
            "Mismatching starting cohorts between Initiation and Cessation probability "
            "files\nFor range : 1\n%d read from initiation file.\n%d read from cessation file.",
            static_cast<int>(initValue), static_cast<int>(cessValue));
    }

    void ReadRows() {
        long lines = 0;
        // A row has its codes and one cell per cohort, so a file with RACE and 5 cohorts needs 8
        // fields.
        int needed = (hasRace_ ? 3 : 2) + static_cast<int>(cohorts_);
        while (file_.ReadNonBlankLine()) {
            ++lines;
            RowFields row(file_, needed);
            // Without a RACE column nothing is taken from the row here, and the first field is the
            // sex.
            long race = hasRace_ ? row.NextLong() : 0;
            long sex = row.NextLong();
            long age = row.NextLong();
            // Checked before the address below is formed, as a code outside these ranges would
            // point outside the table.
            if (age < minAge_ || age > maxAge_ || race < 0 || race >= races_ || sex < 0 ||
                sex >= sexes_) {
                throw SimException::Formatted(
                    "Error", GENERAL_ERROR, kLimit,
                    "Invalid By-Variable Combination, Race = %d, Sex = %d, Age = %d\n Read form "
                    "file %s at line                number %ld",
                    static_cast<int>(race), static_cast<int>(sex), static_cast<int>(age), path_,
                    lines);
            }
            // Points at this age in cohort 0, and each step of the loop moves one cohort on. With
            // the strides of the example in Allocate, sex 1 and age 12 of race 0 start at 512,
            // then go to 612 and 712.
            double* cell = table_ + race * raceStride_ + sex * sexStride_ + (age - minAge_);
            for (int c = 0; c < static_cast<int>(cohorts_); ++c, cell += cohortStride_) {
                double p = 0.0;
                // A missing cell is written as kNoData, so a later row for the same race, sex and
                // age replaces the earlier one completely. In the CPD table a missing cell keeps
                // the earlier value instead.
                if (!row.NextCell(p)) {
                    *cell = kNoData;
                    continue;
                }
                // The negated form refuses NaN as well as values outside 0 to 1.
                if (!(p >= 0.0 && p <= 1.0)) {
                    throw SimException::Formatted(
                        "Error", GENERAL_ERROR, kLimit,
                        "Invalid Probability: %f read for Birth Cohort: %d - %d\nRead from file "
                        "%s at line                      number %ld.\n",
                        p, sim_.gwYOBCohortStartYrs[c], sim_.gwYOBCohortEndYrs[c], path_, lines);
                }
                *cell = p;
            }
        }
        long expected = static_cast<long>(races_ * sexes_ * (maxAge_ - minAge_ + 1));
        // Missing rows give a warning and not an error, as their cells already hold kNoData from
        // Allocate. The test compares numbers of rows, so a repeated row can make up for a missing
        // one.
        if (lines < expected) {
            platform::Printf(platform::Stream::Err,
                             "[WARNING] Not enough data lines in %s: read %ld lines but full grid "
                             "implies %ld. Missing race/sex/age combinations remain at "
                             "probability -1 (same as legacy '.' cells).\n",
                             path_, lines, expected);
        }
    }

    Smoking_Simulator& sim_;
    const char* path_;
    bool initiation_;
    bool csv_;
    // Must stay declared after csv_, which its construction uses.
    TableFile file_;
    bool hasRace_ = true;
    long long races_ = 0, sexes_ = 0, cohorts_ = 0;
    long long minAge_ = 0, maxAge_ = 0;
    long dimensionsLine_ = 0;
    std::vector<long> csvStarts_, csvEnds_;
    // Points into the simulator's initiation or cessation array, which the loader does not own.
    // ReadRows fills either table through it and the strides below.
    double* table_ = nullptr;
    int raceStride_ = 0, sexStride_ = 0, cohortStride_ = 0;
};

}  // namespace

void Smoking_Simulator::LoadProbabilityData(const char* path, DataType type) {
    table_io::RunSerialisedLoader("LoadProbabilityData()", [&] {
        // The loader keeps the type as a single yes or no, so any other value would be taken for
        // cessation if it were not refused here.
        if (type != INITIATION_DATA && type != CESSATION_DATA) {
            throw SimException("Error", "Invalid File Type supplied to function.", GENERAL_ERROR);
        }
        // The cessation loader compares its counts and cohort years with those that the initiation
        // table stored.
        if (type == CESSATION_DATA && gdInitProbs == nullptr) {
            throw SimException("Error",
                               "Attempt to load Cessation Probabilities before Initiation "
                               "probabilities.\nInitiation data must be loaded first.\n",
                               GENERAL_ERROR);
        }
        // Checked before the loader is built, since Allocate replaces arrays and dimensions in the
        // simulator.
        table_io::RequireOwnedTables(*this);
        ProbabilityLoader(*this, path != nullptr ? path : "", type).Run();
    });
}
