intent_names <- c(
  "config_version", "rng_strategy", "number_of_segments", "num_threads", "seeds",
  "input_data_folder", "output_file", "initiation_filename", "cessation_filename",
  "mortality_filename", "cpd_filename", "immediate_cessation_year", "cohort_year", "repeat",
  "race", "sex", "smok_params_source", "mort_params_source", "mort_params_type", "timestamp"
)
debug_names <- c("rng_state_fingerprint", "package_version", "package_source", "r_version",
                 "platform", "memory_usage")
no_run_message <- paste(
  "No completed simulation is available to export reproducibility config.",
  "Run runSimFromFixedValues() or runSimFromDataFrame() first."
)

test_that("getConfig of a fresh engine lists the 20 intent settings", {
  vlm <- new(VLMInterface)
  config <- vlm$getConfig()
  expect_identical(names(config), intent_names)
  expect_identical(config[1:12], list(
    config_version = "1.0", rng_strategy = "RngStream", number_of_segments = -1L,
    num_threads = -1L, seeds = rep(12345L, 6), input_data_folder = vlm$input_data_folder,
    output_file = "", initiation_filename = "smok/initiation.csv",
    cessation_filename = "smok/cessation.csv", mortality_filename = "mort/acm.csv",
    cpd_filename = "smok/cpd.csv", immediate_cessation_year = 0L
  ))
  expect_identical(config[13:19], list(
    cohort_year = NA_integer_, `repeat` = NA_integer_, race = NA_integer_, sex = NA_integer_,
    smok_params_source = NA_character_, mort_params_source = NA_character_,
    mort_params_type = NA_character_
  ))
  expect_match(config$timestamp, "^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$")
  expect_identical(vlm$getConfig(FALSE)[-20], config[-20])
})

test_that("getConfig(TRUE) appends the debug elements", {
  vlm <- fixture_engine()
  config <- vlm$getConfig(TRUE)
  expect_identical(names(config), c(intent_names, debug_names))
  expect_identical(config$rng_state_fingerprint, vlm$get_rng_state_fingerprint())
  expect_identical(config$package_version, as.character(packageVersion("Velmora")))
  expect_identical(config$package_source, system.file("", package = "Velmora"))
  expect_identical(config$r_version, R.version$version.string)
  expect_identical(config$platform, R.version$platform)
  expect_type(config$memory_usage, "list")

  vlm$input_data_folder <- file.path(tempdir(), "no-tables-here")
  expect_error(vlm$getConfig(TRUE), "Input file does not exist: ", fixed = TRUE)
})

test_that("seeds are exported as integers only when every value fits", {
  vlm <- new(VLMInterface)
  vlm$rngstream_seed <- 1:6
  expect_identical(vlm$getConfig()$seeds, 1:6)
  vlm$rngstream_seed <- c(4000000000, 1, 2, 3, 4, 5)
  expect_identical(vlm$getConfig()$seeds, c(4000000000, 1, 2, 3, 4, 5))
  suppressMessages(vlm$rng_strategy <- "MersenneTwister")
  expect_identical(vlm$getConfig()$seeds, as.integer(c(1898587603, 1468371936, 1551308340,
                                                       1590227640)))
  vlm$mt_seeds <- c(1.5, 2, 3, 4)
  expect_identical(vlm$getConfig()$seeds, c(1.5, 2, 3, 4))
})

test_that("getReproConfig needs a completed run", {
  vlm <- new(VLMInterface)
  expect_error(vlm$getReproConfig(), no_run_message, fixed = TRUE)
  expect_error(vlm$getReproConfig(TRUE), no_run_message, fixed = TRUE)
})

test_that("the package identity names the build", {
  identity <- Velmora:::.vlm_package_repro_identity(core_version = "6.5.3", minimal = TRUE)
  expect_identical(identity, list(
    package = "Velmora", package_version = as.character(packageVersion("Velmora")),
    core_version = "6.5.3", r_version = R.version$version.string,
    platform = R.version$platform
  ))
  full <- Velmora:::.vlm_package_repro_identity(core_version = "6.5.3", minimal = FALSE)
  expect_identical(full[names(identity)], identity)
  expect_true(length(full) > length(identity))
})

test_that("useConfig round-trips getConfig, making default seeds explicit", {
  vlm <- new(VLMInterface)
  vlm$number_of_segments <- 3L
  vlm$cpd_filename <- "smok/other.csv"
  vlm$smok_params_source <- "smok.zip"
  before <- vlm$getConfig()
  expect_identical(collect_warnings(vlm$useConfig(before)), character())
  after <- vlm$getConfig()
  expect_identical(after[-20], before[-20])
  expect_identical(vlm$rngstream_seed, rep(12345, 6))
  expect_identical(vlm$smok_params_source, "smok.zip")
})

test_that("useConfig warns about the version, deprecated and unknown fields", {
  vlm <- new(VLMInterface)
  expect_identical(collect_warnings(vlm$useConfig(list(config_version = "2.0"))),
                   "Config version 2.0 may not be fully supported. Current version is 1.0.")
  expect_identical(vlm$getConfig()[-20], new(VLMInterface)$getConfig()[-20])

  expect_identical(
    collect_warnings(vlm$useConfig(list(individuals = 10, shoe_size = 42, mortality = "x",
                                        colour = "red"))),
    c("Unknown config field: shoe_size. This field will be ignored.",
      "Unknown config field: colour. This field will be ignored.")
  )
  expect_identical(collect_warnings(vlm$useConfig(list(1, 2))), character())

  vlm$number_of_segments <- 2L
  expect_identical(
    collect_warnings(vlm$useConfig(list(run_multi_threaded = TRUE))),
    paste("Deprecated 'run_multi_threaded' applied as num_threads = -1 (auto).",
          "Prefer saving configs with num_threads.")
  )
  expect_identical(vlm$num_threads, -1L)
  expect_identical(
    collect_warnings(vlm$useConfig(list(run_multi_threaded = FALSE))),
    paste("Deprecated 'run_multi_threaded' applied as num_threads = 1 (single-threaded).",
          "Prefer saving configs with num_threads.")
  )
  expect_identical(vlm$num_threads, 1L)
  expect_identical(
    collect_warnings(vlm$useConfig(list(num_threads = -1L, run_multi_threaded = FALSE))),
    "'run_multi_threaded' is deprecated and ignored when 'num_threads' is present."
  )
  expect_identical(vlm$num_threads, -1L)
})

test_that("useConfig applies segments and threads before the strategy", {
  vlm <- new(VLMInterface)
  suppressMessages(vlm$rng_strategy <- "MersenneTwister")
  config <- list(number_of_segments = 4L, rng_strategy = "RngStream")
  expect_error(
    vlm$useConfig(config),
    "MersenneTwister RNG cannot maintain IID properties with multiple segments.",
    fixed = TRUE
  )
  expect_identical(vlm$rng_strategy, "MersenneTwister")

  # The constructor starts from the defaults, so the same list applies cleanly.
  built <- new(VLMInterface, config)
  expect_identical(c(built$number_of_segments, built$num_threads), c(4L, -1L))

  # Switching to MersenneTwister happens after the segments were set, and lowers them.
  vlm <- new(VLMInterface)
  notes <- collect_messages(
    vlm$useConfig(list(number_of_segments = 4L, rng_strategy = "MersenneTwister"))
  )
  expect_length(notes, 2)
  expect_identical(c(vlm$number_of_segments, vlm$num_threads), c(1L, 1L))
})

test_that("useConfig matches seeds to the strategy it has just applied", {
  mt_seeds <- c(11, 22, 33, 44)
  vlm <- new(VLMInterface)
  expect_identical(
    collect_warnings(vlm$useConfig(list(seeds = mt_seeds))),
    paste("Seeds provided but size doesn't match RNG strategy requirements.",
          "MersenneTwister requires 4 seeds, RngStream requires 6 seeds.")
  )
  expect_identical(c(vlm$mt_seeds, vlm$rngstream_seed), numeric())

  suppressMessages(vlm$useConfig(list(rng_strategy = "MersenneTwister", seeds = mt_seeds)))
  expect_identical(vlm$mt_seeds, mt_seeds)
  expect_identical(vlm$get_current_seeds(), mt_seeds)
  expect_identical(collect_warnings(vlm$useConfig(list(seeds = numeric()))), character())
  expect_identical(vlm$mt_seeds, mt_seeds)

  expect_error(vlm$useConfig(list(seeds = c(1, NA, 3, 4))),
               "MersenneTwister seeds must be finite numeric values (no NA/NaN/Inf).",
               fixed = TRUE)
})

test_that("useConfig records cohort and fixed values only when complete", {
  vlm <- new(VLMInterface)
  vlm$useConfig(list(cohort_year = 1960L, `repeat` = 10L, race = 0L, sex = 1L))
  config <- vlm$getConfig()
  expect_identical(config[c("cohort_year", "repeat", "race", "sex")],
                   list(cohort_year = 1960L, `repeat` = 10L, race = 0L, sex = 1L))
  # A recorded race or sex beyond 16 bits stays the number it was, not the code
  # it would wrap into.
  vlm$useConfig(list(`repeat` = 10L, race = 65536L, sex = -40000L))
  expect_identical(vlm$getConfig()[c("race", "sex")], list(race = 65536L, sex = -40000L))

  cases <- list(
    list(`repeat` = 10L, race = 0L),
    list(`repeat` = 10L, race = NA, sex = 1L),
    list(`repeat` = integer(), race = 0L, sex = 1L)
  )
  for (partial in cases) {
    vlm$useConfig(partial)
    fixed <- vlm$getConfig()[c("cohort_year", "repeat", "race", "sex")]
    expect_identical(unname(unlist(fixed)), rep(NA_integer_, 4))
  }
})

test_that("naming other tables clears parameter sources the list does not give", {
  vlm <- new(VLMInterface)
  set_sources <- function() {
    vlm$smok_params_source <- "smok.zip"
    vlm$mort_params_source <- "mort.zip"
    vlm$mort_params_type <- "acm"
  }
  sources <- function() {
    c(vlm$smok_params_source, vlm$mort_params_source, vlm$mort_params_type)
  }

  set_sources()
  vlm$useConfig(list(input_data_folder = "other"))
  expect_identical(sources(), c("", "", ""))
  expect_identical(vlm$input_data_folder, "other")

  set_sources()
  vlm$useConfig(list(seeds = 1:6))
  expect_identical(sources(), c("smok.zip", "mort.zip", "acm"))

  set_sources()
  vlm$useConfig(list(mortality_filename = "mort/ocm.csv", mort_params_type = "ocm",
                     smok_params_source = NA))
  expect_identical(sources(), c("", "", "ocm"))
})

test_that("the list constructor applies the list, or equals new() when empty", {
  expect_identical(new(VLMInterface, list())$getConfig()[-20],
                   new(VLMInterface)$getConfig()[-20])
  vlm <- new(VLMInterface, list(number_of_segments = 2L, output_file = "out.txt",
                                seeds = c(1, 2, 3, 4, 5, 6)))
  expect_identical(vlm$number_of_segments, 2L)
  expect_identical(vlm$output_file, "out.txt")
  expect_identical(vlm$rngstream_seed, c(1, 2, 3, 4, 5, 6))
  expect_error(new(VLMInterface, list(number_of_segments = 0L)),
               "number_of_segments must be -1 (auto) or >= 1", fixed = TRUE)
  expect_false(vlm$last_completed_sim_was_fixed_cohort())
  expect_error(vlm$getReproConfig(), no_run_message, fixed = TRUE)
})

test_that("useConfig knows every field the lists it reads carry, and nothing else", {
  vlm <- fixture_engine()
  vlm$num_threads <- 1L
  vlm$runSimFromFixedValues(3L, 0L, 0L, 1950L)
  lists <- list(vlm$getConfig(TRUE), vlm$getReproConfig(TRUE),
                list(run_multi_threaded = TRUE, individuals = 3L, mortality = "acm"))
  for (config in lists) {
    warnings <- collect_warnings(new(VLMInterface, config))
    expect_identical(grep("Unknown config field", warnings, value = TRUE), character())
  }
  known <- unique(unlist(lapply(lists, names)))
  expect_length(known, 30)
  # cpd_format is a setting that configuration lists do not carry.
  expect_identical(
    collect_warnings(vlm$useConfig(list(cpd_format = "none", Seeds = 1:6))),
    c("Unknown config field: cpd_format. This field will be ignored.",
      "Unknown config field: Seeds. This field will be ignored.")
  )
  expect_identical(vlm$cpd_format, "sparse")
})
