test_that("the module exposes VLMInterface with the core version", {
  vlm <- new(VLMInterface)
  expect_identical(vlm$get_vlm_core_version(), "6.5.3")
  expect_false(vlm$last_completed_sim_was_fixed_cohort())
})

test_that("the library registers only the module boot routine", {
  dll <- getLoadedDLLs()[["Velmora"]]
  routines <- getDLLRegisteredRoutines(dll)
  expect_identical(names(routines$.Call), "_rcpp_module_boot_VovazarEvizudade")
  expect_identical(routines$.Call[[1]]$numParameters, 0L)
  expect_length(routines$.C, 0)
  expect_length(routines$.Fortran, 0)
  expect_length(routines$.External, 0)
  expect_false(unclass(dll)[["dynamicLookup"]])
})

test_that("methods are overloaded by argument count, in registration order", {
  overloads <- list(
    runSimFromFixedValues = 4:7, runSimFromDataFrame = c(1L, 2L, 3L, 3L, 4L),
    LegacyRunWebVersion = 1L, get_current_seeds = 0L, reset_seeds_to_defaults = 0L,
    get_rng_state_fingerprint = 0L, get_data_shape = 0L, getConfig = 0:1,
    getReproConfig = 0:1, useConfig = 1L, reset_to_factory_defaults = 0L,
    get_vlm_core_version = 0L, last_completed_sim_was_fixed_cohort = 0L
  )
  methods <- VLMInterface@methods
  expect_setequal(names(methods), names(overloads))
  for (name in names(overloads)) {
    expect_identical(methods[[name]]$nargs, overloads[[name]], label = name)
  }
  constructors <- VLMInterface@constructors
  expect_identical(vapply(constructors, function(c) c$nargs, 0L), 0:1)
  expect_identical(
    vapply(constructors, function(c) c$docstring, ""),
    c("Create a new VLMInterface instance",
      "Create a new VLMInterface instance with optional config parameter")
  )
})

# The docstrings R users read with the class's reflection, character for
# character; methods in registration order.
method_docstrings <- list(
  runSimFromFixedValues = paste(
    "Generates a data frame of simulated smoking histories for n individuals (or a bundle when",
    "attach_run_info is used)"
  ),
  runSimFromFixedValues =
    "Same as 4-arg runSimFromFixedValues, but writes to output_file path when provided",
  runSimFromFixedValues = paste(
    "Same as 4-arg runSimFromFixedValues; if attach_run_info is TRUE, returns list(results,",
    "original_config, repro_config, run_info)"
  ),
  runSimFromFixedValues = "Same as 6-arg runSimFromFixedValues with optional output_file path",
  runSimFromDataFrame = "Generates a data frame of simulated smoking histories for n individuals",
  runSimFromDataFrame =
    "Same as 1-arg runSimFromDataFrame, but writes to output_file path when provided",
  runSimFromDataFrame =
    "Same as 1-arg runSimFromDataFrame with attach_run_info and output_file path",
  runSimFromDataFrame =
    "Same as 1-arg runSimFromDataFrame; optional bundle when attach_run_info is TRUE",
  runSimFromDataFrame = "Same as 3-arg runSimFromDataFrame with optional output_file path",
  LegacyRunWebVersion =
    "Runs a simulation from a configuration file to produce results for a website (legacy)",
  get_current_seeds = paste(
    "Get the current seed(s) for the selected RNG strategy. Returns mt_seeds if rng_strategy is",
    "'MersenneTwister', or rngstream_seed if rng_strategy is 'RngStream'. If no explicit seeds",
    "were set, returns the strategy defaults."
  ),
  reset_seeds_to_defaults = paste(
    "Reset the seed(s) to their default values for the currently selected RNG strategy. For",
    "MersenneTwister, sets mt_seeds to default values. For RngStream, sets rngstream_seed to",
    "default values."
  ),
  get_rng_state_fingerprint = paste(
    "Get a fingerprint of the RNG internal state. For RngStream, returns the actual internal",
    "state (24 values). For MersenneTwister, returns random numbers generated from each stream",
    "(12 values). Different seeds will produce different fingerprints, verifying that seeds are",
    "actually being used."
  ),
  get_data_shape = paste(
    "Get information about the shape/dimensions of the loaded input data. Returns a list with",
    "num_races, num_sexes, num_cohorts, age ranges, and CPD loading statistics."
  ),
  getConfig = "Get current configuration as a list (same as getConfig(debug=FALSE)).",
  getConfig = paste(
    "Get current intent configuration as a list. Returns current settings including RNG",
    "strategy, seeds, input file paths, and simulation parameters as currently set on the",
    "instance. Set debug=TRUE for additional debug info."
  ),
  getReproConfig = paste(
    "Get reproducibility configuration from the last completed simulation (same as",
    "getReproConfig(debug=FALSE))."
  ),
  getReproConfig = paste(
    "Get reproducibility configuration from the last completed simulation. Exports effective",
    "runtime segments/threads used by the run. Errors if no simulation has completed."
  ),
  useConfig = paste(
    "Apply configuration from a list. Sets all configuration parameters from a list previously",
    "obtained from getConfig() or manually created. Validates config version and warns about",
    "unknown fields."
  ),
  reset_to_factory_defaults =
    "Reset engine fields to the same defaults as a fresh VLMInterface() instance.",
  get_vlm_core_version = "Compiled VLM core engine version string (from VLM_CORE_VERSION).",
  last_completed_sim_was_fixed_cohort = paste(
    "TRUE if the last completed simulation was runSimFromFixedValues (not a population",
    "runSimFromDataFrame). Portable save requires this to be TRUE."
  )
)
property_docstrings <- list(
  number_of_segments =
    "Number of segments to use for simulation. -1 = auto, 1 = single, N = N segments",
  num_threads = "Thread count: -1 = auto (all cores), 1 = single-threaded, N = N threads",
  rng_strategy = "'RngStream' for MRG32k3a (default) or 'MersenneTwister' for Mersenne Twister",
  cpd_format = paste(
    "CPD output format: 'none' (fastest), 'sparse' (default, values only), 'legacy' (age (value)",
    "pairs for backwards compatibility)"
  ),
  output_file =
    "Output file path. Empty = return DataFrame (default); set path = write CSV to disk like CLI",
  input_data_folder = paste(
    "Set or get the base folder for input data files. The individual file names are hardcoded",
    "for simplicity."
  ),
  immediate_cessation_year = "Set or get Immediate Cessation Year; If 0, no immediate cessation",
  initiation_filename = "Set or get the initiation filename",
  cessation_filename = "Set or get the cessation filename",
  mortality_filename =
    "Set or get the mortality probabilities filename (e.g. acm.csv or ocm-excl-lung-cancer.csv)",
  smok_params_source = "URL or local path of the last load_params() smoking zip (empty if unset)",
  mort_params_source = "URL or local path of the last load_params() mortality zip (empty if unset)",
  mort_params_type = "Mortality table from last load_params(): acm or ocm (empty if unset)",
  params_cache_dir = paste(
    "Read-only. Directory where load_params() stores extracted zip bundles (same as",
    "vlm_params_cache_dir()). Delete this folder to clear the cache manually."
  ),
  cpd_filename = "Set or get the cpd filename",
  mt_seeds = paste(
    "Set or get MersenneTwister seeds. Must be a numeric vector of exactly 4 values (one for",
    "each stream: initiation, cessation, life table, individual). If not set, default seeds are",
    "used."
  ),
  rngstream_seed = paste(
    "Set or get RngStream seed. Must be a numeric vector of exactly 6 values (a single seed",
    "array that generates 4 substreams, one for each stream: initiation, cessation, life table,",
    "individual). If not set, default seed is used."
  )
)

test_that("every method and property carries its docstring", {
  methods <- VLMInterface@methods
  expect_setequal(names(methods), names(method_docstrings))
  for (name in names(methods)) {
    expected <- unlist(method_docstrings[names(method_docstrings) == name], use.names = FALSE)
    expect_identical(methods[[name]]$docstrings, expected, label = name)
  }
  fields <- VLMInterface@fields
  expect_setequal(names(fields), names(property_docstrings))
  for (name in names(fields)) {
    expect_identical(fields[[name]]$docstring, property_docstrings[[name]], label = name)
  }
})

test_that("the 17 properties are read-write except params_cache_dir", {
  fields <- VLMInterface@fields
  expect_setequal(names(fields), c(
    "number_of_segments", "num_threads", "rng_strategy", "cpd_format", "output_file",
    "input_data_folder", "immediate_cessation_year", "initiation_filename",
    "cessation_filename", "mortality_filename", "smok_params_source", "mort_params_source",
    "mort_params_type", "params_cache_dir", "cpd_filename", "mt_seeds", "rngstream_seed"
  ))
  read_only <- vapply(fields, function(f) f$read_only, TRUE)
  expect_identical(names(read_only)[read_only], "params_cache_dir")

  vlm <- new(VLMInterface)
  expect_identical(vlm$params_cache_dir, tools::R_user_dir("Velmora", "cache"))
  expect_error(vlm$params_cache_dir <- "elsewhere", "property is read only", fixed = TRUE)
})

test_that("calls without a matching overload or constructor are refused", {
  vlm <- new(VLMInterface)
  people <- data.frame(race = 0L, sex = 0L, birth_cohort = 1950L)
  expect_error(vlm$runSimFromDataFrame(people, TRUE, NULL, "", "extra"),
               "could not find valid method", fixed = TRUE)
  expect_error(vlm$getConfig(TRUE, TRUE), "could not find valid method", fixed = TRUE)
  expect_error(new(VLMInterface, list(), list()),
               "no valid constructor available for the argument list", fixed = TRUE)
  # Three arguments always reach the (data frame, logical, output file) overload.
  expect_error(vlm$runSimFromDataFrame(people, TRUE, NULL),
               "Expecting a single string value: [type=NULL; extent=0].", fixed = TRUE)
})
