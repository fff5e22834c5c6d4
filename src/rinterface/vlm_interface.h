// VLMInterface: the R user's handle on the engine. It keeps the settings of the
// next run and a record of the last one; tables are read afresh by every run.
#ifndef VELMORA_RINTERFACE_VLM_INTERFACE_H
#define VELMORA_RINTERFACE_VLM_INTERFACE_H

#include <Rcpp.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core_version.h"
#include "engine/rng_strategy_names.h"
#include "engine/shared_tables.h"
#include "run/cpd_format.h"
#include "run/run_seeds.h"

class Smoking_Simulator;
struct VovazarEvizudadeSharedData;
class CpdTextColumn;
struct PersonColumns;
struct RunInputs;
struct SimulatedAges;
struct TablePaths;
struct SettingRow;
class ConfigFields;
namespace platform {
class RunFiles;
}

// First existing default table folder of the installed package, else "./extdata/".
std::string find_default_data_path();

class VLMInterface {
  public:
    VLMInterface();
    // Starts from the defaults, then applies a configuration list (see useConfig).
    explicit VLMInterface(Rcpp::List config);

    void reset_to_factory_defaults();

    // ---- Settings ----
    int get_number_of_segments() const { return number_of_segments; }
    void set_number_of_segments(int value);
    int get_num_threads() const { return num_threads; }
    void set_num_threads(int value);
    std::string get_cpd_format() const { return CpdFormatName(cpd_format); }
    void set_cpd_format(std::string value);
    std::string get_output_file() const { return output_file; }
    void set_output_file(std::string value) { output_file = std::move(value); }
    std::string get_input_data_folder() const { return input_data_folder; }
    void set_input_data_folder(std::string value) { input_data_folder = std::move(value); }
    int get_immediate_cessation_year() const { return immediate_cessation_year; }
    void set_immediate_cessation_year(int value) { immediate_cessation_year = value; }
    std::string get_initiation_filename() const { return initiation_filename; }
    void set_initiation_filename(std::string value) { initiation_filename = std::move(value); }
    std::string get_cessation_filename() const { return cessation_filename; }
    void set_cessation_filename(std::string value) { cessation_filename = std::move(value); }
    std::string get_mortality_filename() const { return mortality_filename; }
    void set_mortality_filename(std::string value) { mortality_filename = std::move(value); }
    std::string get_cpd_filename() const { return cpd_filename; }
    void set_cpd_filename(std::string value) { cpd_filename = std::move(value); }
    std::string get_smok_params_source() const { return smok_params_source; }
    void set_smok_params_source(std::string value) { smok_params_source = std::move(value); }
    std::string get_mort_params_source() const { return mort_params_source; }
    void set_mort_params_source(std::string value) { mort_params_source = std::move(value); }
    std::string get_mort_params_type() const { return mort_params_type; }
    void set_mort_params_type(std::string value) { mort_params_type = std::move(value); }
    std::string get_params_cache_dir() const;

    // ---- Seeds and strategy ----
    std::string get_rng_strategy() const { return rng_strategy; }
    void set_rng_strategy(std::string value);
    Rcpp::NumericVector get_mt_seeds() const;
    void set_mt_seeds(Rcpp::NumericVector values);
    Rcpp::NumericVector get_rngstream_seed() const;
    void set_rngstream_seed(Rcpp::NumericVector values);
    Rcpp::NumericVector get_current_seeds() const;
    void reset_seeds_to_defaults();
    Rcpp::NumericVector get_rng_state_fingerprint() const;

    // ---- Configuration lists ----
    Rcpp::List getConfig() const { return buildConfig(false, false, false); }
    Rcpp::List getConfig(bool debug) const { return buildConfig(debug, false, false); }
    Rcpp::List getReproConfig() const { return buildConfig(false, true, true); }
    Rcpp::List getReproConfig(bool debug) const { return buildConfig(debug, true, true); }
    void useConfig(Rcpp::List config);
    std::string get_vlm_core_version() const { return VLM_CORE_VERSION; }
    bool last_completed_sim_was_fixed_cohort() const { return lastRunFixedCohort; }

    // ---- Input tables ----
    Rcpp::List get_data_shape() const;

    // ---- Runs ----
    Rcpp::RObject runSimFromFixedValues(int repeat, SEXP race, SEXP sex, SEXP cohort_year);
    Rcpp::RObject runSimFromFixedValues(int repeat, SEXP race, SEXP sex, SEXP cohort_year,
                                        std::string output_file);
    Rcpp::RObject runSimFromFixedValues(int repeat, SEXP race, SEXP sex, SEXP cohort_year,
                                        bool attach_run_info,
                                        Rcpp::Nullable<Rcpp::List> original_config);
    Rcpp::RObject runSimFromFixedValues(int repeat, SEXP race, SEXP sex, SEXP cohort_year,
                                        bool attach_run_info,
                                        Rcpp::Nullable<Rcpp::List> original_config,
                                        std::string output_file);
    Rcpp::RObject runSimFromDataFrame(Rcpp::DataFrame df);
    Rcpp::RObject runSimFromDataFrame(Rcpp::DataFrame df, std::string output_file);
    Rcpp::RObject runSimFromDataFrame(Rcpp::DataFrame df, bool attach_run_info,
                                      std::string output_file);
    Rcpp::RObject runSimFromDataFrame(Rcpp::DataFrame df, bool attach_run_info,
                                      Rcpp::Nullable<Rcpp::List> original_config);
    Rcpp::RObject runSimFromDataFrame(Rcpp::DataFrame df, bool attach_run_info,
                                      Rcpp::Nullable<Rcpp::List> original_config,
                                      std::string output_file);
    void LegacyRunWebVersion(std::string path);

    // ---- Helpers for the runs ----
    static bool fileExists(const char* path);
    // A simulator that owns the four tables named by the settings; no strategy yet.
    std::unique_ptr<Smoking_Simulator> loadSimulator() const;
    // The seeds of a run: the stored ones when complete, else the defaults.
    // Mersenne Twister seeds are converted, and may be refused (the refusal is
    // raised where a segment would build its strategy).
    RunSeeds runSeeds() const;
    // What every segment of a run on `tables` reads: the seeds, the checked
    // persons (which must outlive the run) and the cessation year.
    RunInputs runInputs(SharedTables tables, const PersonColumns& columns) const;
    Rcpp::List buildConfig(bool debug, bool fromLastRun, bool requireCompletedRun) const;

    // ---- Population runs and their segments ----
    // Stops unless immediate_cessation_year fits the engine's 16 bits.
    void requireEngineCessationYear() const;
    // The four table paths of a run: folder, "/", file name.
    TablePaths runTablePaths() const;
    // True, or stops naming the first bad column or value.
    bool isValidDataFrame(Rcpp::DataFrame& df) const;
    // The result as it is, or the bundle with the reproducibility list and run info.
    Rcpp::RObject finalizeSimOutput(Rcpp::DataFrame result, bool attach_run_info,
                                    const Rcpp::List& original_config) const;
    // Writes the output file of `files` (platform/run_files.h) and puts it in
    // the place of `outputPath`: run info, inputs, the segment files in order,
    // closing tags.
    void assembleSegmentFiles(const std::vector<std::string>& segmentFiles,
                              const std::string& outputPath, platform::RunFiles& files, int persons,
                              int race, int sex, int yearOfBirth, int segments, bool multiThreaded,
                              bool autoSegments) const;

  private:
    // Settings.
    std::string input_data_folder;
    std::string initiation_filename;
    std::string cessation_filename;
    std::string mortality_filename;
    std::string cpd_filename;
    std::string smok_params_source;
    std::string mort_params_source;
    std::string mort_params_type;
    int immediate_cessation_year;
    int number_of_segments;
    int num_threads;
    std::string rng_strategy;
    CpdFormat cpd_format;
    std::string output_file;
    std::vector<double> mt_seeds;
    std::vector<std::uint32_t> rngstream_seed;

    // Last-run record.
    bool lastRunCompleted;
    int lastRunSegments;
    bool hasCohortYear;
    int cohortYear;
    bool hasFixedValues;
    int fixedRepeat;
    // Recorded as given: a configuration list may carry a race or sex beyond
    // 16 bits, and its record must not change it.
    int fixedRace;
    int fixedSex;
    bool pendingFixedCohort;
    // The tables a fixed-cohort request was checked against, kept for the run
    // it hands over to (in the object, so that no R error can strand them).
    SharedTables pendingTables;
    bool lastRunFixedCohort;

    void clearLastRunRecord();
    // Every setting that configuration lists carry, in the order of the list.
    static const std::vector<SettingRow>& settingRows();
    // A row's element of a configuration list.
    Rcpp::RObject listValue(const SettingRow& row, bool fromLastRun) const;
    // useConfig's handling of one row, of the seeds and of the fixed-cohort rows.
    void applyConfigField(const SettingRow& row, const ConfigFields& fields);
    void applySeeds(const Rcpp::NumericVector& seeds);
    void applyFixedValues(const std::vector<const SettingRow*>& rows, const ConfigFields& fields);
    static bool namesOtherTables(const ConfigFields& fields);
    static bool isKnownConfigField(const std::string& name);

    Rcpp::RObject runPopulation(Rcpp::DataFrame df, bool attach_run_info, const Rcpp::List& config);
    Rcpp::RObject runFixedCohort(int repeat, SEXP race, SEXP sex, SEXP cohort_year,
                                 bool attach_run_info,
                                 const Rcpp::Nullable<Rcpp::List>& original_config);
    int settleSegmentCount(int persons) const;
    // Runs every segment in order into temporary files, then assembled into
    // the output file.
    void writeOutputFile(const RunInputs& inputs, int persons, int segments) const;
    // The result data frame; records the birth cohort the persons share, if any.
    // `given` are the checked person columns of the run.
    Rcpp::DataFrame inMemoryResult(const PersonColumns& given, const SimulatedAges& ages,
                                   CpdTextColumn* cpdTexts);
};

#endif
