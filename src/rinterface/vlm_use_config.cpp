// Applying a configuration list to the settings, step by step in the order of
// ImportStep, so that later steps see the effects of earlier ones.
#include <Rcpp.h>

#include <string>
#include <vector>

#include "rinterface/config_fields.h"
#include "rinterface/r_console.h"
#include "rinterface/vlm_interface.h"
#include "rinterface/vlm_setting_rows.h"

namespace {

// useConfig visits just the steps listed here. kNotApplied is left out on purpose of the loop, so
// the timestamp row is known but has no effect. A new step must be added here too, or its rows
// would be accepted and silently skipped.
const ImportStep kStepsInOrder[] = {
    ImportStep::kVersion,    ImportStep::kSegments,    ImportStep::kThreads,
    ImportStep::kStrategy,   ImportStep::kSeeds,       ImportStep::kAsGiven,
    ImportStep::kCohortYear, ImportStep::kFixedValues, ImportStep::kSource};

const char kDeprecatedThreadsField[] = "run_multi_threaded";

// First element of an integer conversion, when it exists and is not NA.
bool FirstInteger(SEXP value, int* first) {
    Rcpp::IntegerVector values = Rcpp::as<Rcpp::IntegerVector>(value);
    // The size comes first because an empty vector has no element 0. On false, *first is not
    // written, so callers must supply or restore the value they want.
    if (values.size() == 0 || Rcpp::IntegerVector::is_na(values[0])) return false;
    *first = values[0];
    return true;
}

}  // namespace

// A name counts as known if it has a row, whatever its step, or is in the accepted-only list. The
// match is exact, including case.
bool VLMInterface::isKnownConfigField(const std::string& name) {
    for (const SettingRow& row : settingRows()) {
        if (name == row.name) return true;
    }
    for (const char* accepted : kAcceptedOnlyFields) {
        if (name == accepted) return true;
    }
    return false;
}

// For each step, gathers the rows belonging to it and applies them. Settings absent from the list
// mostly keep their current values, so this updates the object and does not reset it first; the
// exceptions are the last-run values and the source texts.
void VLMInterface::useConfig(Rcpp::List config) {
    const ConfigFields fields(config);
    clearLastRunRecord();
    for (ImportStep step : kStepsInOrder) {
        std::vector<const SettingRow*> rows;
        for (const SettingRow& row : settingRows()) {
            if (row.step == step) rows.push_back(&row);
        }
        // These rows go over as one group because whether one value is recorded depends on the
        // other two.
        if (step == ImportStep::kFixedValues) {
            applyFixedValues(rows, fields);
        } else {
            // Rows the list does not carry are passed on as well: the deprecated thread switch,
            // the cohort year and the source texts need handling when their own field is absent.
            for (const SettingRow* row : rows) applyConfigField(*row, fields);
        }
    }
    // Unknown names only warn, and are looked at after the known settings have been applied.
    for (const std::string& name : fields.Names()) {
        if (!isKnownConfigField(name)) {
            RaiseRWarning("Unknown config field: " + name + ". This field will be ignored.");
        }
    }
}

// Handles one row for its step. Segments, threads and strategy go through the setters, so a list
// meets the same checks as a direct assignment.
void VLMInterface::applyConfigField(const SettingRow& row, const ConfigFields& fields) {
    const bool given = fields.Has(row.name);
    const SEXP value = given ? fields.Get(row.name) : R_NilValue;
    switch (row.step) {
        case ImportStep::kVersion:
            if (given) {
                const std::string version = Rcpp::as<std::string>(value);
                if (version != "1.0") {
                    RaiseRWarning("Config version " + version +
                                  " may not be fully supported. Current version is 1.0.");
                }
            }
            break;
        case ImportStep::kSegments:
            if (given) set_number_of_segments(Rcpp::as<int>(value));
            break;
        case ImportStep::kThreads:
            if (given) {
                // num_threads wins over the deprecated switch, whose value is not even read in
                // this case.
                set_num_threads(Rcpp::as<int>(value));
                if (fields.Has(kDeprecatedThreadsField)) {
                    RaiseRWarning(
                        "'run_multi_threaded' is deprecated and ignored when 'num_threads' is "
                        "present.");
                }
            } else if (fields.Has(kDeprecatedThreadsField)) {
                const bool multi = Rcpp::as<bool>(fields.Get(kDeprecatedThreadsField));
                // TRUE becomes -1 and FALSE becomes 1, then the usual checks apply; under
                // MersenneTwister only FALSE is therefore accepted.
                set_num_threads(multi ? -1 : 1);
                RaiseRWarning(
                    std::string("Deprecated 'run_multi_threaded' applied as num_threads = ") +
                    (multi ? "-1 (auto)" : "1 (single-threaded)") +
                    ". Prefer saving configs with num_threads.");
            }
            break;
        case ImportStep::kStrategy:
            if (given) set_rng_strategy(Rcpp::as<std::string>(value));
            break;
        case ImportStep::kSeeds:
            if (given) applySeeds(Rcpp::as<Rcpp::NumericVector>(value));
            break;
        case ImportStep::kAsGiven:
            // At most one of the two pointers is set, so at most one of these assignments runs.
            if (given && row.text != nullptr) this->*row.text = Rcpp::as<std::string>(value);
            if (given && row.integer != nullptr) this->*row.integer = Rcpp::as<int>(value);
            break;
        case ImportStep::kCohortYear:
            // An absent, empty or NA year clears the record, so the year of an earlier run does
            // not linger. The field is read only when given.
            hasCohortYear = given && FirstInteger(value, &cohortYear);
            if (!hasCohortYear) cohortYear = 0;
            break;
        case ImportStep::kSource:
            if (given) {
                // An empty vector or NA empties the text.
                Rcpp::CharacterVector text = Rcpp::as<Rcpp::CharacterVector>(value);
                const bool usable = text.size() > 0 && !Rcpp::CharacterVector::is_na(text[0]);
                this->*row.text = usable ? std::string(CHAR(STRING_ELT(text, 0))) : std::string();
            } else if (namesOtherTables(fields)) {
                // A list that names other tables without their sources makes stale ones empty.
                (this->*row.text).clear();
            }
            break;
        case ImportStep::kFixedValues:
        case ImportStep::kNotApplied:
            break;
    }
}

// The count must fit the strategy now in force. Six seeds under RngStream are stored; four warn
// and leave the stored seeds alone. An empty vector is ignored without a warning.
void VLMInterface::applySeeds(const Rcpp::NumericVector& seeds) {
    if (seeds.size() == 4 && rng_strategy == kMersenneTwisterStrategy) {
        set_mt_seeds(seeds);
    } else if (seeds.size() == 6 && rng_strategy == kRngStreamStrategy) {
        set_rngstream_seed(seeds);
    } else if (seeds.size() != 0) {
        RaiseRWarning(
            "Seeds provided but size doesn't match RNG strategy requirements. "
            "MersenneTwister requires 4 seeds, RngStream requires 6 seeds.");
    }
}

// Records repeat, race and sex together or not at all. With repeat 3, race NA and sex 1, complete
// turns false, hasFixedValues is cleared and all three fields become 0.
void VLMInterface::applyFixedValues(const std::vector<const SettingRow*>& rows,
                                    const ConfigFields& fields) {
    bool complete = true;
    for (const SettingRow* row : rows) complete = complete && fields.Has(row->name);
    std::vector<int> values(rows.size(), 0);
    if (complete) {
        // Every conversion runs before any value is judged.
        for (std::size_t i = 0; i < rows.size(); ++i) {
            // Kept in its own variable: inside the && expression, the conversion would be skipped
            // once complete is false.
            const bool set = FirstInteger(fields.Get(rows[i]->name), &values[i]);
            complete = complete && set;
        }
    }
    hasFixedValues = complete;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const int value = complete ? values[i] : 0;
        // These rows have no member pointer, so the form tells which field receives the value.
        if (rows[i]->form == ListForm::kFixedRepeat) fixedRepeat = value;
        if (rows[i]->form == ListForm::kFixedRace) fixedRace = value;
        if (rows[i]->form == ListForm::kFixedSex) fixedSex = value;
    }
}

// Looks at which names are present, not at their values, so repeating the current file name also
// counts.
bool VLMInterface::namesOtherTables(const ConfigFields& fields) {
    for (const SettingRow& row : settingRows()) {
        if (row.locatesTables && fields.Has(row.name)) return true;
    }
    return false;
}
