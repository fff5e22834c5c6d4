// Paired comparisons from R count their runs by calendar year while the runs
// go, on worker threads: the module functions that count a run of an engine
// object's settings (or a part of it, on a future worker), keep the persons'
// weights exact, and turn the counts of the parts into numbers.
#include <Rcpp.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "rinterface/core_boundary.h"
#include "rinterface/engine_of.h"
#include "rinterface/module_functions.h"
#include "rinterface/person_columns.h"
#include "rinterface/r_run.h"
#include "rinterface/threaded_run_setup.h"
#include "rinterface/vlm_interface.h"
#include "run/year_counts.h"

namespace {

// The package's R code builds the counting list; anything else is refused.
[[noreturn]] void RefuseCounting(const std::string& what) { Rcpp::stop("counting: " + what); }

// The name is tested first so that a missing element is refused with the counting message.
// RefuseCounting does not return, so the lookup runs only for names that exist.
SEXP Element(const Rcpp::List& counting, const char* name) {
    if (!counting.containsElementNamed(name)) RefuseCounting(std::string("no ") + name);
    return counting[name];
}

// The type is strict: 5L passes from R, but 5 is a double and is refused. NA is tested separately
// because R stores it as the smallest integer, which would otherwise pass as a number.
std::int32_t OneInteger(const Rcpp::List& counting, const char* name) {
    SEXP value = Element(counting, name);
    if (TYPEOF(value) != INTSXP || Rf_xlength(value) != 1 || INTEGER(value)[0] == NA_INTEGER) {
        RefuseCounting(std::string(name) + " must be one integer");
    }
    return INTEGER(value)[0];
}

// The values are copied, so the result does not depend on R's memory afterwards. An empty vector
// is accepted.
std::vector<std::int32_t> Integers(const Rcpp::List& counting, const char* name) {
    SEXP value = Element(counting, name);
    if (TYPEOF(value) != INTSXP) RefuseCounting(std::string(name) + " must be integers");
    return std::vector<std::int32_t>(INTEGER(value), INTEGER(value) + Rf_xlength(value));
}

// `groups` is also the bound that GroupsOf checks against, so the layout has to be read before the
// groups.
YearCountsLayout LayoutOf(const Rcpp::List& counting) {
    YearCountsLayout layout;
    layout.firstYear = OneInteger(counting, "first_year");
    layout.years = OneInteger(counting, "years");
    layout.lows = Integers(counting, "lows");
    layout.highs = Integers(counting, "highs");
    layout.groups = OneInteger(counting, "groups");
    return layout;
}

// Groups 0 .. groups - 1 by person, or none.
std::vector<std::int32_t> GroupsOf(const Rcpp::List& counting, std::int64_t persons,
                                   std::int32_t groups) {
    SEXP value = Element(counting, "group");
    if (Rf_isNull(value)) return {};
    std::vector<std::int32_t> group = Integers(counting, "group");
    // The loop ends at the first bad entry, and a wrong length skips it altogether. With groups =
    // 2, 0 and 1 pass and 2 is refused. NA is negative as an integer, so it fails the lower bound.
    bool valid = static_cast<std::int64_t>(group.size()) == persons;
    for (std::size_t i = 0; valid && i < group.size(); ++i) {
        valid = group[i] >= 0 && group[i] < groups;
    }
    if (!valid) RefuseCounting("group must give each person a group from 0 to groups - 1");
    return group;
}

// The persons' weights in units of 2^unit, or none.
std::vector<WeightUnits> UnitsOf(const Rcpp::List& counting, std::int64_t persons) {
    SEXP value = Element(counting, "weights");
    if (Rf_isNull(value)) return {};
    if (TYPEOF(value) != REALSXP || Rf_xlength(value) != persons) {
        RefuseCounting("weights must be one number per person");
    }
    // `unit` is read only when there are weights, so a list with null weights may leave it out.
    // Taking the scale from the list and not from these weights lets parts counted separately
    // share one unit.
    const WeightScale scale = WeightScale::OfExponent(OneInteger(counting, "unit"));
    std::vector<WeightUnits> units(static_cast<std::size_t>(persons));
    for (std::int64_t i = 0; i < persons; ++i) units[i] = scale.UnitsOf(REAL(value)[i]);
    return units;
}

}  // namespace

// The plan, layout, groups and weights are all checked before the tables are loaded, so a bad
// request fails early. `persons` holds just the rows handed to this call, and groups and weights
// must match that row count.
Rcpp::List CountSegmentsForR(SEXP engine, Rcpp::DataFrame persons, double segments,
                             double first_segment, double segment_count, double total_persons,
                             int threads, Rcpp::List counting) {
    const VLMInterface& vlm = EngineOf(engine);
    return AtCoreBoundary([&] {
        const RunPlan plan = CheckedThreadedRun(vlm, persons, threads, segments, first_segment,
                                                segment_count, total_persons);
        const std::int64_t given = persons.nrows();
        const YearCountsLayout layout = LayoutOf(counting);
        const std::vector<std::int32_t> group = GroupsOf(counting, given, layout.groups);
        const std::vector<WeightUnits> units = UnitsOf(counting, given);
        // Null pointers tell the sink that there are no groups or no weights. The two vectors are
        // declared before the sink, so they outlive the pointers it is given.
        YearCountsSink sink(layout, group.empty() ? nullptr : group.data(),
                            units.empty() ? nullptr : units.data());
        const PersonColumns columns = ReadPersonColumns(persons);
        std::string notes;
        {
            // `inputs` takes over the tables and ends with this block, so they are given up before
            // the R vectors below are allocated.
            const RunInputs inputs = vlm.runInputs(LoadCheckedTables(vlm, columns, notes), columns);
            RunFromR(plan, inputs, sink, threads);
        }
        const ExactCounts counts = sink.Counts();
        // The vector starts uninitialised, with six doubles per count. Three counts make 18, and
        // count 2 starts at index 12.
        Rcpp::NumericVector limbs(Rcpp::no_init(static_cast<R_xlen_t>(6 * counts.size())));
        for (std::size_t c = 0; c < counts.size(); ++c) SumToLimbs(counts[c], &limbs[6 * c]);
        // The sums go back as limbs, not as finished numbers; FinishCountsForR converts them once
        // the unit is supplied again.
        return Rcpp::List::create(Rcpp::Named("limbs") = limbs, Rcpp::Named("notes") = notes);
    });
}

// This takes two passes: the scale is set from all the weights, then each weight is added in its
// units. The exponent returned as `unit` is what UnitsOf and FinishCountsForR use to rebuild the
// scale. The total is turned into a double only once, at the end.
Rcpp::List WeightScaleForR(Rcpp::NumericVector weights) {
    const WeightScale scale(weights.begin(), static_cast<std::size_t>(weights.size()));
    ExactSum total;
    for (double w : weights) total.Add(scale.UnitsOf(w));
    return Rcpp::List::create(Rcpp::Named("unit") = scale.Exponent(),
                              Rcpp::Named("total") = scale.ValueOf(total));
}

// `unit` must be the exponent the counts were made with, since the limbs do not carry it and
// another value would scale every result wrongly.
Rcpp::NumericVector FinishCountsForR(Rcpp::NumericVector limbs, int unit) {
    // Twelve limbs give two values and thirteen are refused. An empty vector passes and gives an
    // empty result.
    if (limbs.size() % 6 != 0) Rcpp::stop("limbs must come in sixes");
    const WeightScale scale = WeightScale::OfExponent(unit);
    Rcpp::NumericVector values(Rcpp::no_init(limbs.size() / 6));
    for (R_xlen_t c = 0; c < values.size(); ++c) {
        values[c] = scale.ValueOf(LimbsToSum(&limbs[6 * c]));
    }
    return values;
}
