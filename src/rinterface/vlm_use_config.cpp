// Applying a configuration list to the settings, in a fixed order in which later
// steps see the effects of earlier ones.
#include <Rcpp.h>

#include <string>
#include <vector>

#include "rinterface/r_console.h"
#include "rinterface/vlm_interface.h"

namespace {

const char* const kKnownFields[] = {"config_version",
                                    "rng_strategy",
                                    "number_of_segments",
                                    "num_threads",
                                    "run_multi_threaded",
                                    "seeds",
                                    "input_data_folder",
                                    "output_file",
                                    "initiation_filename",
                                    "cessation_filename",
                                    "mortality_filename",
                                    "cpd_filename",
                                    "immediate_cessation_year",
                                    "cohort_year",
                                    "repeat",
                                    "race",
                                    "sex",
                                    "timestamp",
                                    "individuals",
                                    "mortality",
                                    "smok_params_source",
                                    "mort_params_source",
                                    "mort_params_type",
                                    "package_repro",
                                    "rng_state_fingerprint",
                                    "package_version",
                                    "package_source",
                                    "r_version",
                                    "platform",
                                    "memory_usage"};

bool IsKnownField(const std::string& name) {
    for (const char* known : kKnownFields) {
        if (name == known) return true;
    }
    return false;
}

// Looks elements up by exact name; the first of duplicated names wins.
class ConfigFields {
  public:
    explicit ConfigFields(const Rcpp::List& config) : config_(config) {
        SEXP names = config_.names();
        if (TYPEOF(names) != STRSXP) return;
        for (R_xlen_t i = 0; i < Rf_xlength(names); ++i) {
            SEXP name = STRING_ELT(names, i);
            names_.push_back(name == NA_STRING ? "NA" : CHAR(name));
        }
    }
    bool Has(const char* name) const { return Find(name) >= 0; }
    SEXP Get(const char* name) const { return config_[Find(name)]; }
    const std::vector<std::string>& Names() const { return names_; }

  private:
    R_xlen_t Find(const char* name) const {
        for (std::size_t i = 0; i < names_.size(); ++i) {
            if (names_[i] == name) return static_cast<R_xlen_t>(i);
        }
        return -1;
    }
    Rcpp::List config_;
    std::vector<std::string> names_;
};

// First element of an integer conversion, when it exists and is not NA.
bool FirstInteger(SEXP value, int* first) {
    Rcpp::IntegerVector values = Rcpp::as<Rcpp::IntegerVector>(value);
    if (values.size() == 0 || Rcpp::IntegerVector::is_na(values[0])) return false;
    *first = values[0];
    return true;
}

}  // namespace

void VLMInterface::useConfig(Rcpp::List config) {
    const ConfigFields fields(config);
    clearLastRunRecord();

    if (fields.Has("config_version")) {
        const std::string version = Rcpp::as<std::string>(fields.Get("config_version"));
        if (version != "1.0") {
            RaiseRWarning("Config version " + version +
                          " may not be fully supported. Current version is 1.0.");
        }
    }

    if (fields.Has("number_of_segments")) {
        set_number_of_segments(Rcpp::as<int>(fields.Get("number_of_segments")));
    }

    if (fields.Has("num_threads")) {
        set_num_threads(Rcpp::as<int>(fields.Get("num_threads")));
        if (fields.Has("run_multi_threaded")) {
            RaiseRWarning(
                "'run_multi_threaded' is deprecated and ignored when 'num_threads' is present.");
        }
    } else if (fields.Has("run_multi_threaded")) {
        const bool multi = Rcpp::as<bool>(fields.Get("run_multi_threaded"));
        set_num_threads(multi ? -1 : 1);
        RaiseRWarning(std::string("Deprecated 'run_multi_threaded' applied as num_threads = ") +
                      (multi ? "-1 (auto)" : "1 (single-threaded)") +
                      ". Prefer saving configs with num_threads.");
    }

    if (fields.Has("rng_strategy")) {
        set_rng_strategy(Rcpp::as<std::string>(fields.Get("rng_strategy")));
    }

    if (fields.Has("seeds")) {
        Rcpp::NumericVector seeds = Rcpp::as<Rcpp::NumericVector>(fields.Get("seeds"));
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

    std::string* const paths[] = {&input_data_folder,  &output_file,        &initiation_filename,
                                  &cessation_filename, &mortality_filename, &cpd_filename};
    const char* const pathFields[] = {"input_data_folder",   "output_file",
                                      "initiation_filename", "cessation_filename",
                                      "mortality_filename",  "cpd_filename"};
    for (int i = 0; i < 6; ++i) {
        if (fields.Has(pathFields[i])) {
            *paths[i] = Rcpp::as<std::string>(fields.Get(pathFields[i]));
        }
    }

    if (fields.Has("immediate_cessation_year")) {
        immediate_cessation_year = Rcpp::as<int>(fields.Get("immediate_cessation_year"));
    }

    hasCohortYear =
        fields.Has("cohort_year") && FirstInteger(fields.Get("cohort_year"), &cohortYear);
    if (!hasCohortYear) cohortYear = 0;

    int repeat = 0, race = 0, sex = 0;
    hasFixedValues = fields.Has("repeat") && fields.Has("race") && fields.Has("sex");
    if (hasFixedValues) {
        // Every conversion runs before any value is judged.
        const bool repeatSet = FirstInteger(fields.Get("repeat"), &repeat);
        const bool raceSet = FirstInteger(fields.Get("race"), &race);
        const bool sexSet = FirstInteger(fields.Get("sex"), &sex);
        hasFixedValues = repeatSet && raceSet && sexSet;
    }
    fixedRepeat = hasFixedValues ? repeat : 0;
    fixedRace = hasFixedValues ? static_cast<short>(race) : 0;
    fixedSex = hasFixedValues ? static_cast<short>(sex) : 0;

    // A list that names other tables without their sources makes stale sources empty.
    const bool namesTables = fields.Has("input_data_folder") || fields.Has("initiation_filename") ||
                             fields.Has("cessation_filename") || fields.Has("mortality_filename") ||
                             fields.Has("cpd_filename");
    std::string* const sources[] = {&smok_params_source, &mort_params_source, &mort_params_type};
    const char* const sourceFields[] = {"smok_params_source", "mort_params_source",
                                        "mort_params_type"};
    for (int i = 0; i < 3; ++i) {
        if (fields.Has(sourceFields[i])) {
            Rcpp::CharacterVector value =
                Rcpp::as<Rcpp::CharacterVector>(fields.Get(sourceFields[i]));
            const bool usable = value.size() > 0 && !Rcpp::CharacterVector::is_na(value[0]);
            *sources[i] = usable ? std::string(CHAR(STRING_ELT(value, 0))) : std::string();
        } else if (namesTables) {
            sources[i]->clear();
        }
    }

    for (const std::string& name : fields.Names()) {
        if (!IsKnownField(name)) {
            RaiseRWarning("Unknown config field: " + name + ". This field will be ignored.");
        }
    }
}
