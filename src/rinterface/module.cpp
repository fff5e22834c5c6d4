// The VovazarEvizudade module: the whole R-visible surface of the library. Entries
// with one name are tried in the order below, by argument count.
#include <Rcpp.h>

#include <string>

#include "rinterface/history_assembly.h"
#include "rinterface/module_functions.h"
#include "rinterface/packed_histories.h"
#include "rinterface/packed_persons.h"
#include "rinterface/vlm_interface.h"

namespace {

using Object = Rcpp::RObject;
using List = Rcpp::List;
using Nullable = Rcpp::Nullable<Rcpp::List>;
using Frame = Rcpp::DataFrame;
using V = VLMInterface;

using FixedValues4 = Object (V::*)(int, SEXP, SEXP, SEXP);
using FixedValues5 = Object (V::*)(int, SEXP, SEXP, SEXP, std::string);
using FixedValues6 = Object (V::*)(int, SEXP, SEXP, SEXP, bool, Nullable);
using FixedValues7 = Object (V::*)(int, SEXP, SEXP, SEXP, bool, Nullable, std::string);
using DataFrame1 = Object (V::*)(Frame);
using DataFrame2 = Object (V::*)(Frame, std::string);
using DataFrame3File = Object (V::*)(Frame, bool, std::string);
using DataFrame3Config = Object (V::*)(Frame, bool, Nullable);
using DataFrame4 = Object (V::*)(Frame, bool, Nullable, std::string);
using Config0 = List (V::*)() const;
using Config1 = List (V::*)(bool) const;

// Rcpp accepts any argument count for a method without arguments unless told
// otherwise; every entry here takes exactly its own count.
const Rcpp::ValidMethod kNoArguments = &Rcpp::yes_arity<0>;

}  // namespace

// R loads the module by the name given here, so the two must agree. The list after each function
// pointer names its R arguments in the order of the C++ parameters. Rcpp hands the values over by
// position, so swapping two names still compiles but sends each value to the wrong parameter. A
// name without `=` has no default, and the caller must supply it. C++ exceptions thrown by an
// entry, Rcpp::stop() included, reach the caller as R errors.
RCPP_MODULE(VovazarEvizudade) {
    // Takes the seed as a value, with no engine among its arguments; both arguments must be given.
    Rcpp::function("advance_rngstream_seed", &AdvanceRngStreamSeedForR,
                   Rcpp::List::create(Rcpp::_["seed"], Rcpp::_["calls"]),
                   "The RngStream seed moved on by `calls` calls of incrementSubstreams()");
    // `tables` has no default: pass NULL to load from the engine's paths, or a function that
    // returns held tables, which is called only once the data frame has passed. Without `chunks`
    // the persons are checked but not packed, and the `persons` element of the result is NULL; the
    // rows are then shared among the threads, 10 rows on 4 threads as 2, 3, 2 and 3. With
    // `chunks`, the row counts must add up to the persons, and each chunk gets a packed integer
    // vector of one element per row.
    Rcpp::function("prepare_population", &PreparePopulationForR,
                   Rcpp::List::create(Rcpp::_["engine"], Rcpp::_["persons"], Rcpp::_["tables"],
                                      Rcpp::_["chunks"] = R_NilValue, Rcpp::_["threads"] = 1),
                   "Refuses persons as the engine's population run would, without running, "
                   "and packs them for workers");
    // prepare_population() packs persons only when it is given `chunks`; its `persons` element is
    // then a list with one vector per chunk, in chunk order, and NULL otherwise.
    Rcpp::function("unpack_persons", &UnpackPersonsForR, Rcpp::List::create(Rcpp::_["packed"]),
                   "The person columns of persons packed by prepare_population()");
    // Returns an external pointer of class vlm_tables that holds one reference to the tables and
    // gives it up when R collects the pointer. Whatever reading the tables reported is in its
    // `notes` attribute, for the R side to show. The pointer works only in the process that made
    // it: after a save and load its address is null, and RetainHeldTables() refuses it.
    // prepare_population() expects a function that returns this pointer, not the pointer itself.
    Rcpp::function("load_run_tables", &LoadRunTables, Rcpp::List::create(Rcpp::_["engine"]),
                   "The tables of the engine's paths, loaded once for the runs that follow");
    // Only `tables` may be left out, and it then arrives as NULL. `segments` and `total_persons`
    // are passed next to `first_segment` and `segment_count`, so a call states both the whole run
    // and its own stretch of it.
    Rcpp::function("simulate_segments", &SimulateSegmentsForR,
                   Rcpp::List::create(Rcpp::_["engine"], Rcpp::_["persons"], Rcpp::_["segments"],
                                      Rcpp::_["first_segment"], Rcpp::_["segment_count"],
                                      Rcpp::_["total_persons"], Rcpp::_["threads"], Rcpp::_["cpd"],
                                      Rcpp::_["tables"] = R_NilValue),
                   "Simulates segments of a population run on worker threads");
    // The first seven arguments are those of simulate_segments(), in the same order; keep the two
    // lists in step. The eighth, `counting`, stands where that function has `cpd`, and there is no
    // `tables` argument, so tables held by the caller cannot be passed.
    Rcpp::function(
        "count_segments", &CountSegmentsForR,
        Rcpp::List::create(Rcpp::_["engine"], Rcpp::_["persons"], Rcpp::_["segments"],
                           Rcpp::_["first_segment"], Rcpp::_["segment_count"],
                           Rcpp::_["total_persons"], Rcpp::_["threads"], Rcpp::_["counting"]),
        "Counts segments of a population run by calendar year on worker threads");
    Rcpp::function("weight_scale", &WeightScaleForR, Rcpp::List::create(Rcpp::_["weights"]),
                   "The unit and exact total of weights");
    // `unit` has no default, so the caller has to carry it along with the limbs.
    Rcpp::function("finish_counts", &FinishCountsForR,
                   Rcpp::List::create(Rcpp::_["limbs"], Rcpp::_["unit"]),
                   "Exact counts as numbers");
    // First of three calls that share one assembly. For 100 persons in chunks of 60 and 40:
    // history_assembly(100, "sparse"), then assembly_add() with first_row 1 and rows 60, and with
    // first_row 61 and rows 40, in either order, then assembly_columns(). `cpd` is fixed here for
    // the whole run and decides what each part must bring; a name other than 'none', 'sparse',
    // 'legacy' or 'runs' is an error.
    Rcpp::function("history_assembly", &HistoryAssemblyForR,
                   Rcpp::List::create(Rcpp::_["persons"], Rcpp::_["cpd"]),
                   "The histories of a run, put together from its parts as they arrive");
    // Changes the assembly in place and returns nothing, so every R variable that holds the same
    // pointer sees the new part. `first_row` counts from 1. A part of one or more rows that was
    // accepted cannot be added again, as its rows would clash with themselves. `part` needs a
    // `cpd_runs` list unless the format is 'none', and its ages either as `ages` or as the three
    // age columns.
    Rcpp::function("assembly_add", &AssemblyAddForR,
                   Rcpp::List::create(Rcpp::_["assembly"], Rcpp::_["first_row"], Rcpp::_["rows"],
                                      Rcpp::_["part"]),
                   "Adds a part of the run, from row first_row, to its assembly");
    // Stops with an error while the rows added do not yet sum to the run's persons; more parts can
    // still be added after that. The returned list refers to the assembly's own age vectors
    // instead of copying them, and they stay valid once the assembly is collected, because the
    // list keeps them alive.
    Rcpp::function("assembly_columns", &AssemblyColumnsForR,
                   Rcpp::List::create(Rcpp::_["assembly"]), "The columns of an assembled run");
    // After a NULL, the part should carry the three age columns and have no element named `ages`
    // at all: HistoryAssembly::Add() goes by the presence of the name, so an `ages` element set to
    // NULL would still be taken as packed.
    Rcpp::function("pack_ages", &PackAgesForR, Rcpp::List::create(Rcpp::_["columns"]),
                   "The three ages of each person in one integer, or NULL when one does not fit");
    // `persons` is needed beside the runs because a person without runs has no row among them, so
    // the runs alone do not tell how many persons the chunk holds. A NULL must not be sent on as
    // `cpd_runs`: HistoryAssembly::Add() accepts only a list there.
    Rcpp::function("pack_runs", &PackRunsForR,
                   Rcpp::List::create(Rcpp::_["runs"], Rcpp::_["persons"]),
                   "Cigarettes-per-day runs in a byte per person and an integer per run, or NULL");
    Rcpp::function("default_segment_count", &DefaultSegmentCount,
                   Rcpp::List::create(Rcpp::_["persons"]),
                   "The segment count of a run that states none: persons alone decide it");
    // The stretch is named `first` and `count` here but `first_segment` and `segment_count` in
    // simulate_segments(), so calls by name cannot share one argument list.
    Rcpp::function("segment_spans", &SegmentSpans,
                   Rcpp::List::create(Rcpp::_["persons"], Rcpp::_["segments"], Rcpp::_["first"],
                                      Rcpp::_["count"]),
                   "Where segments of a run begin and how many persons each holds");
    Rcpp::function("table_cell_values", &TableCellValuesForR, Rcpp::List::create(Rcpp::_["texts"]),
                   "The values the table loaders store for cell texts (-1: no data)");
    Rcpp::function("table_rows", &TableRowsForR,
                   Rcpp::List::create(Rcpp::_["codes"], Rcpp::_["cells"]),
                   "Table rows that the loaders read back to the same values");
    // None of the five arguments has a default, the switches `carried` and `with_row` included, so
    // each call has to choose them.
    Rcpp::function("expand_cpd_runs", &ExpandCpdRunsForR,
                   Rcpp::List::create(Rcpp::_["runs"], Rcpp::_["persons"], Rcpp::_["last_year"],
                                      Rcpp::_["carried"], Rcpp::_["with_row"]),
                   "Cigarettes per day by age of smoking from runs of constant intensity");
    // `follow_links` has no default: the caller has to decide how links are treated.
    Rcpp::function("path_kinds", &PathKindsForR,
                   Rcpp::List::create(Rcpp::_["paths"], Rcpp::_["follow_links"]),
                   "What stands at each path: missing, file, link, directory or other");

    // Entries of one name are tried in order, and the first whose argument count fits is taken.
    // For runSimFromFixedValues the count also sets the meaning: the fifth argument is an output
    // path in a call of five, but a flag in a call of six. The casts pick one overload, since the
    // bare address of an overloaded method is ambiguous. kNoArguments matters most on getConfig
    // and getReproConfig: without it the entry for no arguments, listed first, would also take
    // getConfig(TRUE). A property given only a getter, as params_cache_dir is, cannot be assigned
    // from R.
    Rcpp::class_<VLMInterface>("VLMInterface")
        .constructor("Create a new VLMInterface instance")
        .constructor<List>("Create a new VLMInterface instance with optional config parameter")

        .method("runSimFromFixedValues", static_cast<FixedValues4>(&V::runSimFromFixedValues),
                "Generates a data frame of simulated smoking histories for n individuals (or a "
                "bundle when attach_run_info is used)")
        .method("runSimFromFixedValues", static_cast<FixedValues5>(&V::runSimFromFixedValues),
                "Same as 4-arg runSimFromFixedValues, but writes to output_file path when "
                "provided")
        .method("runSimFromFixedValues", static_cast<FixedValues6>(&V::runSimFromFixedValues),
                "Same as 4-arg runSimFromFixedValues; if attach_run_info is TRUE, returns "
                "list(results, original_config, repro_config, run_info)")
        .method("runSimFromFixedValues", static_cast<FixedValues7>(&V::runSimFromFixedValues),
                "Same as 6-arg runSimFromFixedValues with optional output_file path")
        .method("runSimFromDataFrame", static_cast<DataFrame1>(&V::runSimFromDataFrame),
                "Generates a data frame of simulated smoking histories for n individuals")
        .method("runSimFromDataFrame", static_cast<DataFrame2>(&V::runSimFromDataFrame),
                "Same as 1-arg runSimFromDataFrame, but writes to output_file path when provided")
        .method("runSimFromDataFrame", static_cast<DataFrame3File>(&V::runSimFromDataFrame),
                "Same as 1-arg runSimFromDataFrame with attach_run_info and output_file path")
        .method("runSimFromDataFrame", static_cast<DataFrame3Config>(&V::runSimFromDataFrame),
                "Same as 1-arg runSimFromDataFrame; optional bundle when attach_run_info is TRUE")
        .method("runSimFromDataFrame", static_cast<DataFrame4>(&V::runSimFromDataFrame),
                "Same as 3-arg runSimFromDataFrame with optional output_file path")
        .method("LegacyRunWebVersion", &V::LegacyRunWebVersion,
                "Runs a simulation from a configuration file to produce results for a website "
                "(legacy)")
        .method("get_current_seeds", &V::get_current_seeds,
                "Get the current seed(s) for the selected RNG strategy. Returns mt_seeds if "
                "rng_strategy is 'MersenneTwister', or rngstream_seed if rng_strategy is "
                "'RngStream'. If no explicit seeds were set, returns the strategy defaults.",
                kNoArguments)
        .method("reset_seeds_to_defaults", &V::reset_seeds_to_defaults,
                "Reset the seed(s) to their default values for the currently selected RNG "
                "strategy. For MersenneTwister, sets mt_seeds to default values. For RngStream, "
                "sets rngstream_seed to default values.",
                kNoArguments)
        .method("get_rng_state_fingerprint", &V::get_rng_state_fingerprint,
                "Get a fingerprint of the RNG internal state. For RngStream, returns the actual "
                "internal state (24 values). For MersenneTwister, returns random numbers "
                "generated from each stream (12 values). Different seeds will produce different "
                "fingerprints, verifying that seeds are actually being used.",
                kNoArguments)
        .method("get_data_shape", &V::get_data_shape,
                "Get information about the shape/dimensions of the loaded input data. Returns a "
                "list with num_races, num_sexes, num_cohorts, age ranges, and CPD loading "
                "statistics.",
                kNoArguments)
        .method("getConfig", static_cast<Config0>(&V::getConfig),
                "Get current configuration as a list (same as getConfig(debug=FALSE)).",
                kNoArguments)
        .method("getConfig", static_cast<Config1>(&V::getConfig),
                "Get current intent configuration as a list. Returns current settings including "
                "RNG strategy, seeds, input file paths, and simulation parameters as currently "
                "set on the instance. Set debug=TRUE for additional debug info.")
        .method("getReproConfig", static_cast<Config0>(&V::getReproConfig),
                "Get reproducibility configuration from the last completed simulation (same as "
                "getReproConfig(debug=FALSE)).",
                kNoArguments)
        .method("getReproConfig", static_cast<Config1>(&V::getReproConfig),
                "Get reproducibility configuration from the last completed simulation. Exports "
                "effective runtime segments/threads used by the run. Errors if no simulation has "
                "completed.")
        .method("useConfig", &V::useConfig,
                "Apply configuration from a list. Sets all configuration parameters from a list "
                "previously obtained from getConfig() or manually created. Validates config "
                "version and warns about unknown fields.")
        .method("reset_to_factory_defaults", &V::reset_to_factory_defaults,
                "Reset engine fields to the same defaults as a fresh VLMInterface() instance.",
                kNoArguments)
        .method("get_vlm_core_version", &V::get_vlm_core_version,
                "Compiled VLM core engine version string (from VLM_CORE_VERSION).", kNoArguments)
        .method("last_completed_sim_was_fixed_cohort", &V::last_completed_sim_was_fixed_cohort,
                "TRUE if the last completed simulation was runSimFromFixedValues (not a "
                "population runSimFromDataFrame). Portable save requires this to be TRUE.",
                kNoArguments)

        .property("number_of_segments", &V::get_number_of_segments, &V::set_number_of_segments,
                  "Number of segments to use for simulation. -1 = auto, 1 = single, N = N "
                  "segments")
        .property("num_threads", &V::get_num_threads, &V::set_num_threads,
                  "Thread count: -1 = auto (all cores), 1 = single-threaded, N = N threads")
        .property("rng_strategy", &V::get_rng_strategy, &V::set_rng_strategy,
                  "'RngStream' for MRG32k3a (default) or 'MersenneTwister' for Mersenne Twister")
        .property("cpd_format", &V::get_cpd_format, &V::set_cpd_format,
                  "CPD output format: 'none' (fastest), 'sparse' (default, values only), "
                  "'legacy' (age (value) pairs for backwards compatibility)")
        .property("output_file", &V::get_output_file, &V::set_output_file,
                  "Output file path. Empty = return DataFrame (default); set path = write CSV to "
                  "disk like CLI")
        .property("input_data_folder", &V::get_input_data_folder, &V::set_input_data_folder,
                  "Set or get the base folder for input data files. The individual file names "
                  "are hardcoded for simplicity.")
        .property("immediate_cessation_year", &V::get_immediate_cessation_year,
                  &V::set_immediate_cessation_year,
                  "Set or get Immediate Cessation Year; If 0, no immediate cessation")
        .property("initiation_filename", &V::get_initiation_filename, &V::set_initiation_filename,
                  "Set or get the initiation filename")
        .property("cessation_filename", &V::get_cessation_filename, &V::set_cessation_filename,
                  "Set or get the cessation filename")
        .property("mortality_filename", &V::get_mortality_filename, &V::set_mortality_filename,
                  "Set or get the mortality probabilities filename (e.g. acm.csv or "
                  "ocm-excl-lung-cancer.csv)")
        .property("smok_params_source", &V::get_smok_params_source, &V::set_smok_params_source,
                  "URL or local path of the last load_params() smoking zip (empty if unset)")
        .property("mort_params_source", &V::get_mort_params_source, &V::set_mort_params_source,
                  "URL or local path of the last load_params() mortality zip (empty if unset)")
        .property("mort_params_type", &V::get_mort_params_type, &V::set_mort_params_type,
                  "Mortality table from last load_params(): acm or ocm (empty if unset)")
        .property("params_cache_dir", &V::get_params_cache_dir,
                  "Read-only. Directory where load_params() stores extracted zip bundles (same as "
                  "vlm_params_cache_dir()). Delete this folder to clear the cache manually.")
        .property("cpd_filename", &V::get_cpd_filename, &V::set_cpd_filename,
                  "Set or get the cpd filename")
        .property("mt_seeds", &V::get_mt_seeds, &V::set_mt_seeds,
                  "Set or get MersenneTwister seeds. Must be a numeric vector of exactly 4 values "
                  "(one for each stream: initiation, cessation, life table, individual). If not "
                  "set, default seeds are used.")
        .property("rngstream_seed", &V::get_rngstream_seed, &V::set_rngstream_seed,
                  "Set or get RngStream seed. Must be a numeric vector of exactly 6 values (a "
                  "single seed array that generates 4 substreams, one for each stream: "
                  "initiation, cessation, life table, individual). If not set, default seed is "
                  "used.");
}
