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
  expect_identical(sum(lengths(overloads)), 22L)
  expect_identical(
    methods$runSimFromDataFrame$docstrings[3:4],
    c("Same as 1-arg runSimFromDataFrame with attach_run_info and output_file path",
      "Same as 1-arg runSimFromDataFrame; optional bundle when attach_run_info is TRUE")
  )
  expect_identical(
    methods$getConfig$docstrings[1],
    "Get current configuration as a list (same as getConfig(debug=FALSE))."
  )
  constructors <- VLMInterface@constructors
  expect_identical(vapply(constructors, function(c) c$nargs, 0L), 0:1)
  expect_identical(
    vapply(constructors, function(c) c$docstring, ""),
    c("Create a new VLMInterface instance",
      "Create a new VLMInterface instance with optional config parameter")
  )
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
  expect_identical(
    fields$num_threads$docstring,
    "Thread count: -1 = auto (all cores), 1 = single-threaded, N = N threads"
  )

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
