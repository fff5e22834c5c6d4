// Dimensions of the input tables the settings name, read afresh on every call.
#include <Rcpp.h>

#include <vector>

#include "engine/smoking_simulator.h"
#include "rinterface/core_boundary.h"
#include "rinterface/shared_tables.h"
#include "rinterface/vlm_interface.h"

namespace {

// What the list reports, copied out so the tables can be released before any R
// allocation.
struct DataShape {
    // The counts are plain integers and the ranges below come in pairs, so the struct owns all it
    // holds and keeps no pointer into the tables.
    int numRaces, numSexes, numCohorts;
    // Parallel vectors: element i of each belongs to cohort i, and both have numCohorts elements.
    std::vector<int> cohortStartYears, cohortEndYears;
    int minInitAge, maxInitAge, minCessAge, maxCessAge;
    int minMortAge, maxMortAge, minMortYear, maxMortYear;
    int minCPDAge, maxCPDAge;
    int numIntensityGroups, cpdRowsLoaded, cpdRowsSkipped;
};

// Makes no R call, so no R error can jump out while the tables are held.
DataShape ReadShape(const VovazarEvizudadeSharedData& data) {
    DataShape shape;
    shape.numRaces = data.gwNumRaces;
    shape.numSexes = data.gwNumSexes;
    shape.numCohorts = data.gwNumCohorts;
    // A count of 0 leaves both vectors empty, which the caller must check before taking a first or
    // last element.
    for (int i = 0; i < data.gwNumCohorts; ++i) {
        shape.cohortStartYears.push_back(data.gwYOBCohortStartYrs[i]);
        shape.cohortEndYears.push_back(data.gwYOBCohortEndYrs[i]);
    }
    shape.minInitAge = data.gwMinInitAge;
    shape.maxInitAge = data.gwMaxInitAge;
    shape.minCessAge = data.gwMinCessAge;
    shape.maxCessAge = data.gwMaxCessAge;
    shape.minMortAge = data.gwMinMortAge;
    shape.maxMortAge = data.gwMaxMortAge;
    shape.minMortYear = data.gwMinMortYear;
    shape.maxMortYear = data.gwMaxMortYear;
    shape.minCPDAge = data.giMinCPDAge;
    shape.maxCPDAge = data.giMaxCPDAge;
    shape.numIntensityGroups = data.gwNumIntensityGrps;
    shape.cpdRowsLoaded = data.giCPDRowsLoaded;
    shape.cpdRowsSkipped = data.giCPDRowsSkipped;
    return shape;
}

// Each integer becomes an R vector of length one, and NA_INTEGER shows up in R as NA.
Rcpp::List Pair(const char* first, int a, const char* second, int b) {
    return Rcpp::List::create(Rcpp::Named(first) = a, Rcpp::Named(second) = b);
}

}  // namespace

Rcpp::List VLMInterface::get_data_shape() const {
    const TablePaths paths = runTablePaths();
    // The loaded tables are held only by a temporary inside the lambda, so this call's hold on
    // them ends once the copy is made.
    const DataShape shape = AtCoreBoundary([&] { return ReadShape(*LoadSharedTables(paths)); });
    // Calling front() or back() on an empty vector is undefined, so without cohorts the four years
    // become NA. With a single cohort, first and last are the same window.
    const bool anyCohort = shape.numCohorts > 0;
    const int firstStart = anyCohort ? shape.cohortStartYears.front() : NA_INTEGER;
    const int firstEnd = anyCohort ? shape.cohortEndYears.front() : NA_INTEGER;
    const int lastStart = anyCohort ? shape.cohortStartYears.back() : NA_INTEGER;
    const int lastEnd = anyCohort ? shape.cohortEndYears.back() : NA_INTEGER;

    // List::create takes at most 20 elements; the names are set in one go.
    Rcpp::List list(15);
    // Slots are filled by position and must keep the order of the names set below: slot 5, for
    // example, becomes first_cohort.
    list[0] = shape.numRaces;
    list[1] = shape.numSexes;
    list[2] = shape.numCohorts;
    // Without cohorts this is an integer vector of length 0, while slots 5 and 6 still hold pairs,
    // of NA.
    list[3] = Rcpp::IntegerVector(shape.cohortStartYears.begin(), shape.cohortStartYears.end());
    list[4] = Rcpp::IntegerVector(shape.cohortEndYears.begin(), shape.cohortEndYears.end());
    list[5] = Pair("start", firstStart, "end", firstEnd);
    list[6] = Pair("start", lastStart, "end", lastEnd);
    list[7] = Pair("min", shape.minInitAge, "max", shape.maxInitAge);
    list[8] = Pair("min", shape.minCessAge, "max", shape.maxCessAge);
    list[9] = Pair("min", shape.minMortAge, "max", shape.maxMortAge);
    list[10] = Pair("min", shape.minMortYear, "max", shape.maxMortYear);
    list[11] = Pair("min", shape.minCPDAge, "max", shape.maxCPDAge);
    list[12] = shape.numIntensityGroups;
    list[13] = shape.cpdRowsLoaded;
    list[14] = shape.cpdRowsSkipped;
    // One name for each of the 15 slots; a new entry needs a larger list, its slot and its name at
    // the same position.
    list.names() = Rcpp::CharacterVector::create(
        "num_races", "num_sexes", "num_cohorts", "cohort_start_years", "cohort_end_years",
        "first_cohort", "last_cohort", "initiation_ages", "cessation_ages", "mortality_ages",
        "mortality_years", "cpd_ages", "num_intensity_groups", "cpd_rows_loaded",
        "cpd_rows_skipped");
    return list;
}
