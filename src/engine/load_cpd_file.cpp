// Loader of the cigarettes-per-day category table. Rows name their birth cohort by
// start and end year; rows for cohorts the initiation table does not have are
// counted and skipped, and every cell where smoking can start must have CPD data.
#include <algorithm>
#include <climits>

#include "engine/cpd_stay_bounds.h"
#include "engine/smoking_simulator.h"
#include "engine/table_file.h"
#include "engine/table_storage.h"
#include "platform/console.h"

namespace {

using namespace table_io;

constexpr int kLimit = 500;

// Run goes through its steps in a fixed order: find the dimensions, check them, set the strides
// and a table filled with kNoData, store the rows, then check the result against the initiation
// table. ReadRows places a value with the age limits, category count and strides set before it, so
// none of those steps can move after it.
class CPDLoader {
  public:
    CPDLoader(Smoking_Simulator& sim, const char* path)
        : sim_(sim), path_(path), csv_(IsCsvPath(path)), file_(path, csv_, kTableLineBuffer) {}

    void Run() {
        RequireOpen(file_, "\n");
        if (csv_) {
            ReadCsvHeaderAndScan();
        } else {
            ReadLegacyDimensions();
        }
        // These checks come before the narrowing casts below and in Allocate: the category count
        // is kept in a short, hence the SHRT_MAX limit.
        CheckGroupCount(categories_);
        CheckRange(path_, "the number of CPD categories", categories_, 1, SHRT_MAX);
        // The legacy count is known from the dimensions line and is range-checked by now, so it
        // can size the line buffer. The CSV layout has done this already, because its scan for
        // ages needs the long lines earlier.
        if (!csv_) SizeRowsFromHeader();
        sim_.gwNumSmokingGrps = static_cast<short>(categories_);
        CheckAgeRange(path_, minAge_, maxAge_);
        Allocate();
        ReadRows();
        // The bounds are worked out from the stored cells, so this has to follow ReadRows;
        // Allocate dropped the bounds of the previous table.
        cpd::PrepareStayBounds(sim_);
        // This must pass before Report runs, whose message tells the user that the missing cells
        // have no positive initiation risk.
        CheckInitiationCovered();
        Report();
    }

  private:
    void ReadCsvHeaderAndScan() {
        FieldSplitter header(ReadCsvHeader(file_));
        // The first column name decides whether there is a RACE column. The other names are read
        // past and merely counted.
        hasRace_ = HeaderStartsWithRace(path_, header.Next());
        while (header.Next() != nullptr) continue;
        int fields = header.Count();
        if (fields < (hasRace_ ? 6 : 5)) {
            throw SimException::Formatted(
                "Error", GENERAL_ERROR, kLimit,
                "CPD CSV %s: header must be %sSEX,START_YOB,END_YOB,AGE followed by >=1 CAT* "
                "columns.",
                path_, hasRace_ ? "RACE," : "");
        }
        // What remains after the key columns are the categories: 12 columns with RACE leave 12 - 5
        // = 7.
        categories_ = fields - (hasRace_ ? 5 : 4);
        // The scan below reads data rows, so the buffer must have its full size first.
        SizeRowsFromHeader();
        const int keyFields = hasRace_ ? 5 : 4;
        // The CSV layout states no age limits, so they are the lowest and highest value of the
        // last key field, AGE: index 4 with RACE, 3 without.
        const FieldRange ages =
            ScanFieldRanges(file_, keyFields, {keyFields - 1}, "No data rows in CPD CSV %s")[0];
        minAge_ = ages.min;
        maxAge_ = ages.max;
    }

    // A row holds its codes and one value per category: the lines after the
    // header may be as long as that many fields need.
    void SizeRowsFromHeader() {
        file_.SetLineBuffer(DataLineBuffer((hasRace_ ? 5 : 4) + categories_));
    }

    void ReadLegacyDimensions() {
        ReadLegacyPreamble(file_, kLegacyPreamble);
        RowFields dims(file_, 6);
        // The first three of the six values are read past. The race, sex and cohort counts come
        // from the simulator, which took them from the initiation table.
        for (int ignored = 0; ignored < 3; ++ignored) dims.Next();
        minAge_ = dims.NextLong();
        maxAge_ = dims.NextLong();
        categories_ = dims.NextLong();
    }

    // Lays the table out with the category varying fastest, then age, cohort, sex and race. With 3
    // categories, ages 10 to 19, 5 cohorts and 2 sexes, the strides are 3 per age, 30 per cohort,
    // 150 per sex and 300 per race.
    void Allocate() {
        long long ages = maxAge_ - minAge_ + 1;
        // The size is checked in long long before the strides are narrowed to int.
        long long cells = CheckedCells(
            file_, {sim_.gwNumRaces, sim_.gwNumSexes, sim_.gwNumCohorts, ages, categories_});
        sim_.gwNumIntensityGrps = static_cast<short>(categories_);
        sim_.giMinCPDAge = static_cast<int>(minAge_);
        sim_.giMaxCPDAge = static_cast<int>(maxAge_);
        sim_.giCPDAgeStride = static_cast<int>(categories_);
        sim_.giCPDCohortStride = static_cast<int>(categories_ * ages);
        sim_.giCPDSexStride = sim_.giCPDCohortStride * sim_.gwNumCohorts;
        sim_.giCPDRaceStride = sim_.giCPDSexStride * sim_.gwNumSexes;
        // Cells that no row fills keep kNoData, which is how CheckInitiationCovered recognises
        // them.
        ReplaceArray(sim_.gdCPDProbs, cells, kNoData);
        cpd::DropStayBounds(sim_);  // until the cells are read
        sim_.giCPDRowsLoaded = 0;
        sim_.giCPDRowsSkipped = 0;
        // One row is expected per race, sex, cohort and age; Report compares the rows read with
        // this.
        gridRows_ = sim_.gwNumRaces * sim_.gwNumSexes * sim_.gwNumCohorts * ages;
    }

    // The cohort whose start and end years are exactly these, or -1.
    int MatchingCohort(long start, long end) const {
        // The range is tested before the cast, or a year could wrap onto a real cohort: 67486
        // would become 1950 as a 16-bit short.
        if (start < SHRT_MIN || start > SHRT_MAX) return -1;
        int c = sim_.FindCohort(static_cast<short>(start));
        // Both years must agree exactly. For a cohort 1950-1954, a row labelled 1952-1954 gives -1
        // although its years lie inside.
        if (c < 0 || sim_.gwYOBCohortStartYrs[c] != start || sim_.gwYOBCohortEndYrs[c] != end) {
            return -1;
        }
        return c;
    }

    void ReadRows() {
        int categories = static_cast<int>(categories_);
        int keyFields = hasRace_ ? 5 : 4;
        while (file_.ReadNonBlankLine()) {
            // Counts the data rows from 1, skipped ones included and blank lines left out. The
            // line number in the error below is this count.
            ++lines_;
            RowFields row(file_, keyFields + categories);
            long race = hasRace_ ? row.NextLong() : 0;
            long sex = row.NextLong();
            long start = row.NextLong();
            long end = row.NextLong();
            long age = row.NextLong();
            int cohort = MatchingCohort(start, end);
            // The cohort is tested first, so a row of an unknown cohort is skipped even when its
            // race, sex or age is out of range. For a known cohort those stop the load.
            if (cohort < 0) {
                ++sim_.giCPDRowsSkipped;
                continue;
            }
            if (age < minAge_ || age > maxAge_ || race < 0 || race >= sim_.gwNumRaces || sex < 0 ||
                sex >= sim_.gwNumSexes) {
                throw SimException::Formatted(
                    "Error", GENERAL_ERROR, kLimit,
                    "Invalid By-Variable Combination, Race = %ld, Sex = %ld, Age = %ld\n Read "
                    "form file %s                at line number %ld",
                    race, sex, age, path_, lines_);
            }
            // With the strides of the example in Allocate, sex 1, cohort 2 and age 12 of race 0
            // start at 150 + 2 * 30 + 2 * 3 = 216.
            double* cell = sim_.gdCPDProbs + race * sim_.giCPDRaceStride +
                           sex * sim_.giCPDSexStride + cohort * sim_.giCPDCohortStride +
                           (age - minAge_) * categories;
            for (int j = 0; j < categories; ++j) {
                // "." keeps what an earlier row for the same cell stored.
                double p = 0.0;
                if (row.NextCell(p)) cell[j] = p;
            }
            ++sim_.giCPDRowsLoaded;
        }
    }

    // Every cell where smoking can start needs a CPD distribution, or persons who
    // start there would have no cigarettes per day.
    void CheckInitiationCovered() const {
        int categories = sim_.gwNumIntensityGrps;
        // Only ages that both tables have are tested, which keeps both indexes in range.
        // Initiation ages 8 to 40 and CPD ages 10 to 99 give 10 to 40; with no common age the loop
        // does not run.
        int firstAge = std::max<int>(sim_.gwMinInitAge, sim_.giMinCPDAge);
        int lastAge = std::min<int>(sim_.giMaxCPDAge, sim_.gwMaxInitAge);
        for (int race = 0; race < sim_.gwNumRaces; ++race) {
            for (int sex = 0; sex < sim_.gwNumSexes; ++sex) {
                for (int cohort = 0; cohort < sim_.gwNumCohorts; ++cohort) {
                    const double* init = sim_.gdInitProbs + race * sim_.giInitRaceStride +
                                         sex * sim_.giInitSexStride +
                                         cohort * sim_.giInitCohortStride;
                    const double* cpd = sim_.gdCPDProbs + race * sim_.giCPDRaceStride +
                                        sex * sim_.giCPDSexStride + cohort * sim_.giCPDCohortStride;
                    for (int age = firstAge; age <= lastAge; ++age) {
                        double p = init[age - sim_.gwMinInitAge];
                        // Passes over ages with no chance of starting, and the negative marker of
                        // missing initiation cells.
                        if (p <= 0.0) continue;
                        const double* values = cpd + (age - sim_.giMinCPDAge) * categories;
                        bool numeric = false;
                        // One value of zero or more is enough for the cell to count as loaded. The
                        // missing marker and NaN both fail this comparison.
                        for (int j = 0; j < categories && !numeric; ++j) numeric = values[j] >= 0.0;
                        if (numeric) continue;
                        throw SimException::Formatted(
                            "Error", GENERAL_ERROR, kLimit,
                            "Initiation probability is positive (%.6g) but no numeric CPD "
                            "intensity data were loaded for race=%ld, sex=%ld, birth cohort "
                            "%d-%d, age=%ld.\nCheck your CPD_DATA and initiation (INIT_PROB) "
                            "files for consistency.\n",
                            p, static_cast<long>(race), static_cast<long>(sex),
                            sim_.gwYOBCohortStartYrs[cohort], sim_.gwYOBCohortEndYrs[cohort],
                            static_cast<long>(age));
                    }
                }
            }
        }
    }

    void Report() const {
        using platform::Printf;
        using platform::Stream;
        long grid = static_cast<long>(gridRows_);
        if (lines_ < grid) {
            Printf(Stream::Err,
                   "[INFO] The CPD file has fewer data rows (%ld) than the full cohort-by-age grid "
                   "(%ld) implied by initiation and cessation cohort definitions.\n",
                   lines_, grid);
            Printf(Stream::Err,
                   "       After checking initiation probabilities, every missing CPD cell "
                   "corresponds to an age/cohort slice with no positive initiation risk; you do "
                   "not need CPD rows for those combinations.\n");
        }
        long skipped = sim_.giCPDRowsSkipped;
        if (skipped > 0) {
            Printf(Stream::Err,
                   "[INFO] CPD file: %ld rows loaded, %ld rows skipped (cohort labels not "
                   "matching initiation cohorts).\n",
                   static_cast<long>(sim_.giCPDRowsLoaded), skipped);
        }
        // Skipped rows take no place in the grid, so they are allowed on top of it. With a grid of
        // 300 and 20 skipped rows, 320 lines pass and 321 stop the load: some cell must then have
        // had more than one row.
        if (lines_ > grid + skipped) {
            throw SimException::Formatted(
                "Error", GENERAL_ERROR, kLimit,
                "Too many lines read from file %s.\n%ld were read but %ld were expected based on "
                "sex, race, birth cohort and             age values specified in first line of "
                "file.",
                path_, lines_, grid);
        }
    }

    Smoking_Simulator& sim_;
    const char* path_;
    bool csv_;
    // Built from csv_, so it has to stay declared after it: members are initialised in the order
    // of declaration.
    TableFile file_;
    // Stays true for the legacy layout, whose rows begin with a race code.
    bool hasRace_ = true;
    long long minAge_ = 0, maxAge_ = 0, categories_ = 0;
    long long gridRows_ = 0;
    long lines_ = 0;
};

}  // namespace

void Smoking_Simulator::LoadCPDFile(const char* path) {
    table_io::RunSerialisedLoader("LoadCPDFile()", [&] {
        // The loader takes its race, sex and cohort counts, the cohort years and the probabilities
        // of CheckInitiationCovered from the initiation table.
        if (gdInitProbs == nullptr) {
            throw SimException("Error",
                               "The initiation probability file must be loaded before the "
                               "Cigarettes per day data file.\n",
                               GENERAL_ERROR);
        }
        // Comes before the loader is built, so nothing of the simulator has changed if this
        // throws.
        table_io::RequireOwnedTables(*this);
        CPDLoader(*this, path != nullptr ? path : "").Run();
    });
}
