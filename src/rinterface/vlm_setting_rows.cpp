/*
 * Builds the table that drives reset_to_factory_defaults, useConfig and its known-field check.
 * Small constexpr helpers fill one SettingRow per setting: a text row carries a pointer to a
 * string member, an integer row a pointer to an int member, and the remaining rows carry neither.
 * Code that walks the table picks its action from whichever pointer is set, and from the row's
 * step and form.
 */
#include "rinterface/vlm_setting_rows.h"

namespace {

using V = VLMInterface;
using Form = ListForm;
using Step = ImportStep;

constexpr SettingRow Text(const char* name, std::string V::*field, const char* byDefault, Form form,
                          Step step) {
    // Positional initialisation: the values follow the member order of SettingRow, so reordering
    // that struct means changing the four helpers together.
    return {name, field, nullptr, byDefault, 0, form, step, false};
}

// The table folder or a table file name: text stored as given.
constexpr SettingRow TableLocation(const char* name, std::string V::*field, const char* byDefault) {
    return {name, field, nullptr, byDefault, 0, Form::kText, Step::kAsGiven, true};
}

constexpr SettingRow Integer(const char* name, int V::*field, int byDefault, Form form, Step step) {
    return {name, nullptr, field, nullptr, byDefault, form, step, false};
}

// A list element without a plain field of its own.
constexpr SettingRow Other(const char* name, Form form, Step step) {
    // With both member pointers null, reset_to_factory_defaults passes over the row, so the state
    // behind it has to be reset by hand there.
    return {name, nullptr, nullptr, nullptr, 0, form, step, false};
}

}  // namespace

// The length is repeated in the header's declaration. Keep it equal to the number of names:
// unfilled entries would be null pointers, which isKnownConfigField would compare with a string.
const char* const kAcceptedOnlyFields[10] = {
    "run_multi_threaded", "individuals",    "mortality", "package_repro", "rng_state_fingerprint",
    "package_version",    "package_source", "r_version", "platform",      "memory_usage"};

// In the order of the exported list. Not here: cpd_format (lists do not carry
// it) and the two seed lists behind "seeds", which reset_to_factory_defaults sets.
const std::vector<SettingRow>& VLMInterface::settingRows() {
    // Built on the first call and unchanged afterwards, so useConfig can hold pointers to rows.
    // Position here does not decide when a row is applied: rng_strategy precedes
    // number_of_segments, yet its step runs later.
    static const std::vector<SettingRow> kRows = {
        Other("config_version", Form::kFormatVersion, Step::kVersion),
        Text("rng_strategy", &V::rng_strategy, kRngStreamStrategy, Form::kText, Step::kStrategy),
        Integer("number_of_segments", &V::number_of_segments, -1, Form::kSegments, Step::kSegments),
        Integer("num_threads", &V::num_threads, -1, Form::kIntentInteger, Step::kThreads),
        Other("seeds", Form::kSeeds, Step::kSeeds),
        TableLocation("input_data_folder", &V::input_data_folder, nullptr),
        Text("output_file", &V::output_file, "", Form::kText, Step::kAsGiven),
        TableLocation("initiation_filename", &V::initiation_filename, "smok/initiation.csv"),
        TableLocation("cessation_filename", &V::cessation_filename, "smok/cessation.csv"),
        TableLocation("mortality_filename", &V::mortality_filename, "mort/acm.csv"),
        TableLocation("cpd_filename", &V::cpd_filename, "smok/cpd.csv"),
        Integer("immediate_cessation_year", &V::immediate_cessation_year, 0, Form::kInteger,
                Step::kAsGiven),
        Other("cohort_year", Form::kCohortYear, Step::kCohortYear),
        Other("repeat", Form::kFixedRepeat, Step::kFixedValues),
        Other("race", Form::kFixedRace, Step::kFixedValues),
        Other("sex", Form::kFixedSex, Step::kFixedValues),
        Text("smok_params_source", &V::smok_params_source, "", Form::kTextOrNA, Step::kSource),
        Text("mort_params_source", &V::mort_params_source, "", Form::kTextOrNA, Step::kSource),
        Text("mort_params_type", &V::mort_params_type, "", Form::kTextOrNA, Step::kSource),
        Other("timestamp", Form::kTimestamp, Step::kNotApplied),
    };
    return kRows;
}
