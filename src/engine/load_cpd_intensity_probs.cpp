// Loader of the older smoking-intensity table (legacy layout only): per race, sex
// and age a cumulative distribution over the intensity groups. The per-person
// simulation does not read it.
#include <climits>

#include "engine/smoking_simulator.h"
#include "engine/table_file.h"
#include "engine/table_storage.h"

namespace {

using namespace table_io;

constexpr int kLimit = 500;
// This table has its own wording for preamble errors, where the other loaders pass
// kLegacyPreamble.
constexpr LegacyPreambleTexts kPreamble = {
    "Invalid value: %ld for location of first data line read in from file %s",
    "Error in  file %s, End of File reached before location of first data line as               "
    " specified in line 1\n"};

// Reads the dimensions, allocates the table from them and then stores the rows. The race and sex
// counts must equal those already in the simulator, since its counts set the strides and limit the
// row codes; the ages and groups are this table's own.
class IntensityLoader {
  public:
    // The false selects the legacy layout whatever the path ends in, as this table has no CSV
    // form.
    IntensityLoader(Smoking_Simulator& sim, const char* path)
        : sim_(sim), path_(path), file_(path, false, kTableLineBuffer) {}

    void Run() {
        RequireOpen(file_);
        ReadDimensions();
        Allocate();
        ReadRows();
    }

  private:
    void ReadDimensions() {
        ReadLegacyPreamble(file_, kPreamble);
        // The dimensions line gives races, sexes, lowest age, highest age and groups, in this
        // order.
        RowFields dims(file_, 5);
        long races = dims.NextLong();
        long sexes = dims.NextLong();
        minAge_ = dims.NextLong();
        maxAge_ = dims.NextLong();
        groups_ = dims.NextLong();
        CheckGroupCount(groups_);
        CheckAgeRange(path_, minAge_, maxAge_);
        // Compared as long, before any cast, so a count too large for a short cannot pass as
        // equal.
        if (races != sim_.gwNumRaces || sexes != sim_.gwNumSexes) {
            throw SimException::Formatted(
                "Error", GENERAL_ERROR, kLimit,
                "Mismatch between number of races and number of sexes in initiation file and "
                "cohorts from CPD Intensity             file.\nRace: Init = %d, CPD = %d\nSex: "
                "Init = %d, CPD = %d\n",
                sim_.gwNumRaces, static_cast<int>(races), sim_.gwNumSexes, static_cast<int>(sexes));
        }
        // The group count is stored in a short, and it also sizes the line buffer just below, so
        // it is limited before both uses.
        CheckRange(path_, "the number of intensity groups", groups_, 1, SHRT_MAX);
        // A row holds race, sex, age and one value per group.
        file_.SetLineBuffer(DataLineBuffer(3 + groups_));
    }

    // There is no cohort dimension here: groups vary fastest, then age, sex and race. With 4
    // groups, ages 10 to 19 and 2 sexes, the strides are 4 per age, 40 per sex and 80 per race.
    void Allocate() {
        long long ages = maxAge_ - minAge_ + 1;
        long long cells = CheckedCells(file_, {sim_.gwNumRaces, sim_.gwNumSexes, ages, groups_});
        // LoadCPDFile sets this same member to its number of categories, so the later of the two
        // loads decides its value.
        sim_.gwNumIntensityGrps = static_cast<short>(groups_);
        sim_.giMinIntensityAge = static_cast<int>(minAge_);
        sim_.giMaxIntensityAge = static_cast<int>(maxAge_);
        sim_.giIntensityAgeStride = static_cast<int>(groups_);
        sim_.giIntensitySexStride = static_cast<int>(groups_ * ages);
        sim_.giIntensityRaceStride = sim_.giIntensitySexStride * sim_.gwNumSexes;
        // The cells hold kNoData until a row fills them, so a combination without a row can be
        // told from a probability of zero.
        ReplaceArray(sim_.gdIntensityProbs, cells, kNoData);
    }

    void ReadRows() {
        long lines = 0;
        int groups = static_cast<int>(groups_);
        while (file_.ReadNonBlankLine()) {
            // Counts the non-blank data rows from 1; the error messages give this number, not the
            // position in the file.
            ++lines;
            RowFields row(file_, 3 + groups);
            long race = row.NextLong();
            long sex = row.NextLong();
            long age = row.NextLong();
            // Race, sex and age are each checked before the cell address is formed from them, as a
            // bad code would point outside the table.
            if (race < 0 || race >= sim_.gwNumRaces) {
                throw SimException::Formatted(
                    "Error", GENERAL_ERROR, kLimit,
                    "Invalid Race Value: %d\n Read from file %s at line number %ld",
                    static_cast<int>(race), path_, lines);
            }
            if (sex < 0 || sex >= sim_.gwNumSexes) {
                throw SimException::Formatted(
                    "Error", GENERAL_ERROR, kLimit,
                    "Invalid Sex Value: %d\n Read from file %s at line number %ld",
                    static_cast<int>(sex), path_, lines);
            }
            if (age < minAge_ || age > maxAge_) {
                throw SimException::Formatted(
                    "Error", GENERAL_ERROR, kLimit,
                    "Invalid Age Value: %d\n Read from file %s at line number %ld",
                    static_cast<int>(age), path_, lines);
            }
            // With the strides of the example in Allocate, race 1, sex 0 and age 13 start at 80 +
            // 0 + 3 * 4 = 92.
            double* cell = sim_.gdIntensityProbs + race * sim_.giIntensityRaceStride +
                           sex * sim_.giIntensitySexStride + (age - minAge_) * groups;
            // The file gives each group's own probability, and the table keeps the running sum:
            // 0.2, 0.5, 0.3 are stored as 0.2, 0.7, 1.0. Group 0 starts the sum afresh, so a
            // second row for the same cell replaces the first.
            for (int j = 0; j < groups; ++j) {
                double p = 0.0;
                // A missing value stops the load, unlike in the other tables, because the sums of
                // the groups after it depend on it.
                if (!row.NextCell(p)) {
                    throw SimException::Formatted(
                        "Error", GENERAL_ERROR, kLimit,
                        "Value missing for Age : %d ,Intensity Group : %d\nValue must contain a "
                        "decimal palce.\n",
                        static_cast<int>(age), j);
                }
                // Written as a negated range so that NaN, which fails both comparisons, is refused
                // too. The test is on the single value, not on the sum.
                if (!(p >= 0.0 && p <= 1.0)) {
                    throw SimException::Formatted(
                        "Error", GENERAL_ERROR, kLimit,
                        "Invalid Probability: %f read for Age : %d ,Intensity Group : %d\nRead   "
                        "                   from file %s at line number %ld.\n",
                        p, static_cast<int>(age), j, path_, lines);
                }
                // Each row holds a cumulative distribution over the groups.
                cell[j] = j == 0 ? p : cell[j - 1] + p;
            }
        }
        long expected = static_cast<long>(maxAge_ - minAge_ + 1);
        if (lines < expected) {
            throw SimException::Formatted(
                "Error", GENERAL_ERROR, kLimit,
                "Not enough lines read from file %s.\n%ld were read but %ld were expected based "
                "on sex, race, birth cohort             and age values specified in first line "
                "of file.",
                path_, lines, expected);
        }
    }

    Smoking_Simulator& sim_;
    const char* path_;
    TableFile file_;
    long long minAge_ = 0, maxAge_ = 0, groups_ = 0;
};

}  // namespace

// Unlike the four tables a simulator is built from, this one is loaded without
// holding dataMutex.
void Smoking_Simulator::LoadCPDIntensityProbs(const char* path) {
    table_io::RunLoader("LoadCPDIntensityProbs()", [&] {
        // Ownership is required before the loader is built, as Allocate replaces the table and
        // changes the simulator's dimensions. A null path is passed on as an empty one.
        table_io::RequireOwnedTables(*this);
        IntensityLoader(*this, path != nullptr ? path : "").Run();
    });
}
