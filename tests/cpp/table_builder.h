// Engine tables written as code: a shared record filled in memory, and
// simulators built on it, so tests state their tables next to their expectations.
#ifndef VELMORA_TESTS_TABLE_BUILDER_H
#define VELMORA_TESTS_TABLE_BUILDER_H

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "engine/smoking_simulator.h"

// Builds the engine's shared table record in memory and hands it to simulators. The shape fixes
// the dimensions; from it the builder derives the strides and allocates four flat arrays, and the
// chainable setters use the same shape and strides to find their cells. A later setter overwrites
// an earlier one, so broad settings come first and exceptions after. Age ranges include both ends.
// The record is reference counted, and the builder holds one reference until it is released or
// destroyed.
struct TableShape {
    short races = 2;
    short sexes = 2;
    // First and last birth year of each cohort.
    std::vector<std::pair<short, short>> cohorts =
        std::vector<std::pair<short, short>>(1, std::pair<short, short>(1900, 2100));
    short minInitAge = 10, maxInitAge = 30;
    short minCessAge = 15, maxCessAge = 99;
    short minMortAge = 0, maxMortAge = 99;
    short minMortYear = 1900;
    int minCPDAge = 10, maxCPDAge = 99;
    short categories = 5;
};

// Every cell starts as -1 (no data), as after loading an empty file. `kAll`
// selects every race, sex and cohort (or birth year) in the setters.
class TableBuilder {
  public:
    // Cannot clash with a real selector, since cohort indices start at 0 and birth years are
    // positive.
    static constexpr int kAll = -1;

    explicit TableBuilder(const TableShape& shape = TableShape()) : shape_(shape) {
        record_ = new VovazarEvizudadeSharedData();
        auto& r = *record_;
        const short numCohorts = static_cast<short>(shape.cohorts.size());
        r.gwNumCohorts = numCohorts;
        r.gwYOBCohortStartYrs = new short[numCohorts];
        r.gwYOBCohortEndYrs = new short[numCohorts];
        for (short c = 0; c < numCohorts; ++c) {
            r.gwYOBCohortStartYrs[c] = shape.cohorts[c].first;
            r.gwYOBCohortEndYrs[c] = shape.cohorts[c].second;
        }
        r.gwNumRaces = shape.races;
        r.gwNumSexes = shape.sexes;
        r.gwMinInitAge = shape.minInitAge;
        r.gwMaxInitAge = shape.maxInitAge;
        r.gwMinCessAge = shape.minCessAge;
        r.gwMaxCessAge = shape.maxCessAge;
        r.gwMinMortAge = shape.minMortAge;
        r.gwMaxMortAge = shape.maxMortAge;
        r.gwMinMortYear = shape.minMortYear;
        // The last birth year comes from the engine's constant; a shape can only move the first
        // one.
        r.gwMaxMortYear = kMortLastBirthYear;
        r.gwNumIntensityGrps = shape.categories;
        r.giMinCPDAge = shape.minCPDAge;
        r.giMaxCPDAge = shape.maxCPDAge;
        r.gwNumSmokingGrps = shape.categories;

        // Cells are laid out by race, sex, cohort and then age, with age varying fastest. The
        // default shape has 30 - 10 + 1 = 21 ages and one cohort, so the sex stride is 21, the
        // race stride 42 and the whole table 84 cells.
        r.giInitCohortStride = shape.maxInitAge - shape.minInitAge + 1;
        r.giInitSexStride = r.giInitCohortStride * numCohorts;
        r.giInitRaceStride = r.giInitSexStride * shape.sexes;
        r.giCessCohortStride = shape.maxCessAge - shape.minCessAge + 1;
        r.giCessSexStride = r.giCessCohortStride * numCohorts;
        r.giCessRaceStride = r.giCessSexStride * shape.sexes;
        // Mortality is laid out by race, sex, birth year, age and then value. It has a row for
        // each single birth year instead of each cohort.
        r.giMortAgeStride = kMortValuesPerRow;
        r.giMortYearStride = kMortValuesPerRow * (shape.maxMortAge - shape.minMortAge + 1);
        r.giMortSexStride = (kMortLastBirthYear + 1 - shape.minMortYear) * r.giMortYearStride;
        r.giMortRaceStride = r.giMortSexStride * shape.sexes;
        // The categories of one age lie side by side. By default an age takes 5 cells and a cohort
        // 5 * 90 = 450.
        r.giCPDAgeStride = shape.categories;
        r.giCPDCohortStride = shape.categories * (shape.maxCPDAge - shape.minCPDAge + 1);
        r.giCPDSexStride = r.giCPDCohortStride * numCohorts;
        r.giCPDRaceStride = r.giCPDSexStride * shape.sexes;

        r.gdInitProbs = NewTable(r.giInitRaceStride * shape.races);
        r.gdCessProbs = NewTable(r.giCessRaceStride * shape.races);
        r.gdMortProbs = NewTable(r.giMortRaceStride * shape.races);
        r.gdCPDProbs = NewTable(r.giCPDRaceStride * shape.races);
        // This one reference is the builder's own, the one that Release() gives up.
        r.giRefCount.store(1);
    }

    ~TableBuilder() { Release(); }
    TableBuilder(const TableBuilder&) = delete;
    TableBuilder& operator=(const TableBuilder&) = delete;

    VovazarEvizudadeSharedData* Record() { return record_; }

    // Gives up the builder's own reference (simulators keep theirs).
    void Release() {
        // Clearing the pointer makes a second call harmless, including the one from the
        // destructor. The setters and Simulator() use the pointer without a check, so they must
        // come before the release.
        if (record_ != nullptr) record_->release();
        record_ = nullptr;
    }

    // A simulator on the record, owning `strategy`.
    std::unique_ptr<Smoking_Simulator> Simulator(RNG_Strategy* strategy, short outputType = 1,
                                                 short immCessYear = 0) {
        auto sim = std::make_unique<Smoking_Simulator>(record_, outputType, immCessYear);
        sim->setRNGStrategy(strategy);
        return sim;
    }

    TableBuilder& Initiation(int age, double p, int cohort = kAll) {
        ForEach(cohort, [&](int race, int sex, int c) {
            // Age 12 for race 1, sex 0, cohort 0 of the default shape gives 42 + 0 + 0 + 12 - 10 =
            // 44. The age is not checked: one outside the shape's range would land in another
            // cohort's cells or outside the array.
            record_->gdInitProbs[race * record_->giInitRaceStride + sex * record_->giInitSexStride +
                                 c * record_->giInitCohortStride + age - shape_.minInitAge] = p;
        });
        return *this;
    }
    TableBuilder& AllInitiation(double p) {
        for (int a = shape_.minInitAge; a <= shape_.maxInitAge; ++a) Initiation(a, p);
        return *this;
    }

    TableBuilder& Cessation(int age, double q, int cohort = kAll) {
        ForEach(cohort, [&](int race, int sex, int c) {
            // Age 20 for race 1, sex 1, cohort 0 of the default shape gives 170 + 85 + 0 + 20 - 15
            // = 260. The age must lie within the shape's cessation range.
            record_->gdCessProbs[race * record_->giCessRaceStride + sex * record_->giCessSexStride +
                                 c * record_->giCessCohortStride + age - shape_.minCessAge] = q;
        });
        return *this;
    }
    TableBuilder& AllCessation(double q) {
        for (int a = shape_.minCessAge; a <= shape_.maxCessAge; ++a) Cessation(a, q);
        return *this;
    }

    // Sets the never-smoker (value 0) and current-smoker (value 1) risks; the
    // other values of the row get 0.9 so that reading them would show.
    TableBuilder& Mortality(int age, double never, double current, int birthYear = kAll) {
        // The selector here is a calendar birth year, not a cohort index. A single year makes both
        // bounds equal, so the loop below runs once; it must lie between the shape's first year
        // and the engine's last.
        const int first = birthYear == kAll ? shape_.minMortYear : birthYear;
        const int last = birthYear == kAll ? kMortLastBirthYear : birthYear;
        for (int race = 0; race < shape_.races; ++race) {
            for (int sex = 0; sex < shape_.sexes; ++sex) {
                for (int y = first; y <= last; ++y) {
                    // In the default shape each birth year holds 100 rows, so birth year 1950 at
                    // age 50 is row 50 * 100 + 50 = 5050 of its race and sex.
                    double* row = record_->gdMortProbs + race * record_->giMortRaceStride +
                                  sex * record_->giMortSexStride +
                                  (y - shape_.minMortYear) * record_->giMortYearStride +
                                  (age - shape_.minMortAge) * kMortValuesPerRow;
                    row[0] = never;
                    row[1] = current;
                    for (int v = 2; v < kMortValuesPerRow; ++v) row[v] = 0.9;
                }
            }
        }
        return *this;
    }
    TableBuilder& AllMortality(double never, double current) {
        for (int a = shape_.minMortAge; a <= shape_.maxMortAge; ++a) {
            Mortality(a, never, current);
        }
        return *this;
    }

    TableBuilder& CPD(int age, const std::vector<double>& dist, int cohort = kAll) {
        ForEach(cohort, [&](int race, int sex, int c) {
            // Age 20 in the default shape starts (20 - 10) * 5 = 50 cells into its cohort and
            // fills cells 50 to 54.
            double* cell = record_->gdCPDProbs + race * record_->giCPDRaceStride +
                           sex * record_->giCPDSexStride + c * record_->giCPDCohortStride +
                           (age - shape_.minCPDAge) * shape_.categories;
            // The length of `dist` decides how much is written, so it should equal the number of
            // categories: a shorter one leaves old values behind, a longer one runs into the next
            // age.
            std::copy(dist.begin(), dist.end(), cell);
        });
        return *this;
    }
    TableBuilder& AllCPD(const std::vector<double>& dist) {
        for (int a = shape_.minCPDAge; a <= shape_.maxCPDAge; ++a) CPD(a, dist);
        return *this;
    }

    // Tables where nothing happens: nobody starts, quits or dies; CPD category 0.
    TableBuilder& Quiet() {
        // Overwrites all four tables, so call it first and add the events a test needs afterwards,
        // as in Quiet().Initiation(12, 1.0).
        AllInitiation(0.0);
        AllCessation(0.0);
        // Only the never-smoker and current-smoker risks become 0; the other values of each row
        // still get 0.9.
        AllMortality(0.0, 0.0);
        std::vector<double> first(shape_.categories, 0.0);
        // All the probability goes to the first category, {1, 0, 0, 0, 0} by default, which needs
        // a shape with at least one category.
        first[0] = 1.0;
        return AllCPD(first);
    }

  private:
    static double* NewTable(int size) {
        double* table = new double[size];
        // Marks cells as unset, which keeps them distinct from a probability of 0 that a test has
        // chosen.
        std::fill(table, table + size, kNoData);
        return table;
    }

    // Calls `fn` for every race and sex, with either one cohort index or each in turn: 2 * 2 * 1 =
    // 4 calls by default. An index that matches no cohort calls nothing, so the setter then
    // changes nothing.
    template <typename Fn>
    void ForEach(int cohort, Fn fn) {
        for (int race = 0; race < shape_.races; ++race) {
            for (int sex = 0; sex < shape_.sexes; ++sex) {
                for (int c = 0; c < static_cast<int>(shape_.cohorts.size()); ++c) {
                    if (cohort == kAll || cohort == c) fn(race, sex, c);
                }
            }
        }
    }

    // A copy, because the constructor's argument may be a temporary and the setters need the shape
    // later.
    TableShape shape_;
    // Null once the builder has released its reference.
    VovazarEvizudadeSharedData* record_;
};

#endif
