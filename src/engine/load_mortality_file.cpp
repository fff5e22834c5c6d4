// Loader of the mortality table: six probabilities of dying per race, sex, birth
// year and age, stored from the file's first birth year up to 2300.
#include <climits>

#include "engine/mortality_risks.h"
#include "engine/smoking_simulator.h"
#include "engine/table_file.h"
#include "engine/table_storage.h"

namespace {

using namespace table_io;

constexpr int kLimit = 500;
constexpr LegacyPreambleTexts kPreamble = {
    "Invalid value: %ld for location of first data line to read in from file %s",
    kPreambleEndedEarly};

// Works out the first birth year and the age range from the file, while the race and sex counts
// come from the initiation load. The six values of a row lie side by side, then age, year, sex and
// race run ever slower. PackMortalityRisks is called once the rows are all stored.
class MortalityLoader {
  public:
    MortalityLoader(Smoking_Simulator& sim, const char* path)
        : sim_(sim), path_(path), csv_(IsCsvPath(path)), file_(path, csv_, kMortalityLineBuffer) {}

    void Run() {
        RequireOpen(file_);
        if (csv_) {
            ReadCsvHeaderAndScan();
        } else {
            ReadLegacyDimensions();
        }
        // These three checks must come before Allocate, which casts the ages and the year to
        // short. The last one also makes sure that there is at least one birth year up to 2300.
        CheckAgeRange(path_, minAge_, maxAge_);
        CheckRange(path_, "the maximum age", maxAge_, 1, SHRT_MAX);
        CheckRange(path_, "the first birth year", minYear_, SHRT_MIN, kMortLastBirthYear);
        Allocate();
        ReadRows();
        PackMortalityRisks(sim_);
    }

  private:
    void ReadCsvHeaderAndScan() {
        FieldSplitter header(ReadCsvHeader(file_));
        hasRace_ = HeaderStartsWithRace(path_, header.Next());
        const int keyFields = hasRace_ ? 4 : 3;
        // The birth year and the age are the last two key columns: indexes 2 and 3 with RACE, 1
        // and 2 without. Only the smallest year is kept, as the table's end is fixed.
        const std::vector<FieldRange> ranges = ScanFieldRanges(
            file_, keyFields, {keyFields - 2, keyFields - 1}, "No data rows in mortality CSV %s");
        minYear_ = ranges[0].min;
        minAge_ = ranges[1].min;
        maxAge_ = ranges[1].max;
    }

    // The first two numbers are passed over in favour of the counts in sim_. Legacy rows have a
    // race column, as hasRace_ stays true.
    void ReadLegacyDimensions() {
        ReadLegacyPreamble(file_, kPreamble);
        RowFields dims(file_, 6);
        dims.Next();
        dims.Next();
        minYear_ = dims.NextLong();
        dims.Next();  // the maximum birth year: the table always runs to 2300
        minAge_ = dims.NextLong();
        maxAge_ = dims.NextLong();
    }

    void Allocate() {
        // Counts both ends: a file starting in 1900 gets 2301 - 1900 = 401 years, even if its rows
        // stop earlier.
        years_ = kMortLastBirthYear + 1LL - minYear_;
        long long ages = maxAge_ - minAge_ + 1;
        long long cells = CheckedCells(
            file_, {sim_.gwNumRaces, sim_.gwNumSexes, years_, ages, kMortValuesPerRow});
        sim_.gwMinMortAge = static_cast<short>(minAge_);
        sim_.gwMaxMortAge = static_cast<short>(maxAge_);
        sim_.gwMinMortYear = static_cast<short>(minYear_);
        sim_.gwMaxMortYear = kMortLastBirthYear;
        sim_.giMortAgeStride = kMortValuesPerRow;
        // Ages 0 to 99 give 6 * 100 = 600 cells per birth year.
        sim_.giMortYearStride = static_cast<int>(kMortValuesPerRow * ages);
        sim_.giMortSexStride = static_cast<int>(years_ * sim_.giMortYearStride);
        sim_.giMortRaceStride = sim_.giMortSexStride * sim_.gwNumSexes;
        // Dropped before the new rows are read, so a load that fails part way does not leave the
        // old array beside changed cells. Deleting a null pointer on the first load does nothing.
        delete[] sim_.gdMortRisks;  // a repeated load: the cells change
        sim_.gdMortRisks = nullptr;
        ReplaceArray(sim_.gdMortProbs, cells, kNoData);
        gridRows_ = years_ * sim_.gwNumSexes * sim_.gwNumRaces * ages;
    }

    void ReadRows() {
        long lines = 0;
        // Four keys and six values make 10 fields, or 9 when there is no RACE column.
        int needed = (hasRace_ ? 4 : 3) + kMortValuesPerRow;
        while (file_.ReadNonBlankLine()) {
            ++lines;
            RowFields row(file_, needed);
            long race = hasRace_ ? row.NextLong() : 0;
            long sex = row.NextLong();
            long year = row.NextLong();
            long age = row.NextLong();
            // In a CSV file the scan set the smallest year and both age limits, so there it is the
            // upper year limit, the race and the sex that can still fail. Legacy rows can break
            // any of the limits, which come from the dimensions line.
            if (age < minAge_ || age > maxAge_ || race < 0 || race >= sim_.gwNumRaces || sex < 0 ||
                sex >= sim_.gwNumSexes || year < minYear_ || year > kMortLastBirthYear) {
                throw SimException::Formatted(
                    "Error", GENERAL_ERROR, kLimit,
                    "Invalid By-Variable Combination, Race = %d, Sex = %d, Year = %d, Age = "
                    "%d\n Read form file %s                at line number %ld",
                    static_cast<int>(race), static_cast<int>(sex), static_cast<int>(year),
                    static_cast<int>(age), path_, lines);
            }
            // With a first year of 1900 and ages from 0 to 99, year 1902 and age 5 give 2 * 600 +
            // 5 * 6 = 1230 within the race and sex.
            double* cell = sim_.gdMortProbs + race * sim_.giMortRaceStride +
                           sex * sim_.giMortSexStride + (year - minYear_) * sim_.giMortYearStride +
                           (age - minAge_) * kMortValuesPerRow;
            for (int v = 0; v < kMortValuesPerRow; ++v) {
                // No no-data marker here: "." reads as 0 like any other text.
                double p = row.NextDouble();
                // The negated form also catches NaN, for which both comparisons are false.
                if (!(p >= 0.0 && p <= 1.0)) {
                    throw SimException::Formatted(
                        "Error", GENERAL_ERROR, kLimit,
                        "Invalid Probability: %f read for Birth Cohort: %d - %d\nRead from file "
                        "%s at line number %ld.\n",
                        p, static_cast<int>(year), static_cast<int>(year), path_, lines);
                }
                cell[v] = p;
            }
        }
        // Only an excess is an error. The grid runs to 2300, so a shorter file is normal and the
        // cells it does not reach keep the no-data marker.
        if (lines > gridRows_) {
            throw SimException::Formatted(
                "Error", GENERAL_ERROR, kLimit,
                "Too many lines read from file %s.\n%ld max were expected based on sex, race, "
                "birth cohort and age            values specified in first line of file.\n%ld "
                "were read in.\n",
                path_, static_cast<long>(gridRows_), lines);
        }
    }

    Smoking_Simulator& sim_;
    const char* path_;
    bool csv_;
    TableFile file_;
    bool hasRace_ = true;
    long long minYear_ = 0, minAge_ = 0, maxAge_ = 0;
    long long years_ = 0, gridRows_ = 0;
};

}  // namespace

void Smoking_Simulator::LoadMortalityFile(const char* path) {
    table_io::RunSerialisedLoader("LoadMortalityFile()", [&] {
        // The mortality table is sized and its rows are checked by the race and sex counts that
        // the initiation load stores.
        if (gdInitProbs == nullptr) {
            throw SimException("Error",
                               "Initiation Probabilies must be loaded before the mortality "
                               "probabilities.\n",
                               GENERAL_ERROR);
        }
        table_io::RequireOwnedTables(*this);
        MortalityLoader(*this, path != nullptr ? path : "").Run();
    });
}
