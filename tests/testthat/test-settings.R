test_that("a fresh engine holds the factory defaults", {
  vlm <- new(VLMInterface)
  defaults <- list(
    initiation_filename = "smok/initiation.csv", cessation_filename = "smok/cessation.csv",
    mortality_filename = "mort/acm.csv", cpd_filename = "smok/cpd.csv",
    number_of_segments = -1L, num_threads = -1L, rng_strategy = "RngStream",
    cpd_format = "sparse", immediate_cessation_year = 0L, output_file = "",
    smok_params_source = "", mort_params_source = "", mort_params_type = ""
  )
  for (name in names(defaults)) {
    expect_identical(vlm[[name]], defaults[[name]], label = name)
  }
})

test_that("the default data folder is the tables installed with the package", {
  folder <- new(VLMInterface)$input_data_folder
  expect_identical(folder, system.file("extdata", "2018", package = "Velmora"))
  expect_true(file.exists(file.path(folder, "smok", "initiation.csv")))
})

test_that("reset_to_factory_defaults restores every setting", {
  vlm <- new(VLMInterface)
  fresh <- new(VLMInterface)
  vlm$input_data_folder <- "elsewhere"
  vlm$output_file <- "out.txt"
  vlm$cpd_format <- "legacy"
  vlm$immediate_cessation_year <- 1990L
  vlm$mort_params_type <- "ocm"
  vlm$rngstream_seed <- 1:6
  suppressMessages(vlm$rng_strategy <- "MersenneTwister")
  vlm$mt_seeds <- 1:4
  vlm$reset_to_factory_defaults()
  for (name in names(VLMInterface@fields)) {
    expect_identical(vlm[[name]], fresh[[name]], label = name)
  }
  expect_false(vlm$last_completed_sim_was_fixed_cohort())
})

test_that("number_of_segments accepts -1 and positive counts only", {
  vlm <- new(VLMInterface)
  segments_message <- "number_of_segments must be -1 (auto) or >= 1"
  for (bad in c(0L, -2L, NA_integer_)) {
    expect_error(vlm$number_of_segments <- bad, segments_message, fixed = TRUE)
    expect_identical(vlm$number_of_segments, -1L)
  }
  vlm$number_of_segments <- 7L
  expect_identical(vlm$number_of_segments, 7L)
  vlm$number_of_segments <- -1L
  expect_identical(vlm$number_of_segments, -1L)

  suppressMessages(vlm$rng_strategy <- "MersenneTwister")
  expect_error(
    vlm$number_of_segments <- 7L,
    paste("MersenneTwister RNG cannot maintain IID properties with multiple segments.",
          "MersenneTwister is restricted to 1 segment. Use RngStream for multiple segments."),
    fixed = TRUE
  )
  vlm$number_of_segments <- 1L
  vlm$number_of_segments <- -1L
  expect_identical(vlm$number_of_segments, -1L)
})

test_that("num_threads warns about surplus threads and single segments", {
  vlm <- new(VLMInterface)
  expect_error(vlm$num_threads <- 0L,
               "num_threads must be -1 (auto), 1 (single-threaded), or > 1", fixed = TRUE)
  expect_error(vlm$num_threads <- -3L,
               "num_threads must be -1 (auto), 1 (single-threaded), or > 1", fixed = TRUE)
  expect_identical(vlm$num_threads, -1L)

  single_segment <- paste("num_threads > 1 or -1 (auto) has no effect when number_of_segments",
                          "is 1. Consider number_of_segments = -1 (auto).")
  vlm$number_of_segments <- 1L
  expect_identical(collect_warnings(vlm$num_threads <- 1L), character())
  expect_identical(collect_warnings(vlm$num_threads <- -1L), single_segment)
  expect_identical(vlm$num_threads, -1L)

  # Far more threads than any machine has: lowered to the core count it reports.
  warnings <- collect_warnings(vlm$num_threads <- 100000L)
  cores <- vlm$num_threads
  expect_true(cores >= 1L && cores < 100000L)
  expect_identical(warnings, c(
    sprintf(paste0("num_threads=100000 exceeds available cores (%d). Using %d threads. ",
                   "Using more threads than cores provides no benefit and may cause ",
                   "instability."), cores, cores),
    if (cores != 1L) single_segment
  ))

  vlm$number_of_segments <- -1L
  expect_identical(collect_warnings(vlm$num_threads <- cores), character())
})

test_that("num_threads is pinned to 1 under MersenneTwister", {
  vlm <- new(VLMInterface)
  suppressMessages(vlm$rng_strategy <- "MersenneTwister")
  expect_identical(collect_warnings(vlm$num_threads <- 1L), character())
  expect_error(
    vlm$num_threads <- -1L,
    paste("MersenneTwister RNG requires single-threaded execution (num_threads = 1).",
          "Use RngStream for multi-threading."),
    fixed = TRUE
  )
  expect_identical(vlm$num_threads, 1L)
})

test_that("options(warn = 2) turns a setter warning into a clean error", {
  vlm <- new(VLMInterface)
  vlm$number_of_segments <- 1L
  vlm$num_threads <- 1L
  old <- options(warn = 2)
  on.exit(options(old), add = TRUE)
  expect_error(vlm$num_threads <- -1L, "(converted from warning) num_threads > 1",
               fixed = TRUE)
  options(old)
  # The assignment never completed; the object is intact and usable.
  expect_identical(vlm$num_threads, 1L)
  vlm$number_of_segments <- 3L
  expect_identical(vlm$number_of_segments, 3L)
})

test_that("cpd_format takes exactly none, sparse or legacy", {
  vlm <- new(VLMInterface)
  for (format in c("none", "legacy", "sparse")) {
    vlm$cpd_format <- format
    expect_identical(vlm$cpd_format, format)
  }
  expect_error(vlm$cpd_format <- "Sparse",
               "cpd_format must be 'none', 'sparse', or 'legacy'. Provided: Sparse",
               fixed = TRUE)
  expect_identical(vlm$cpd_format, "sparse")
})

test_that("text settings are stored as given", {
  vlm <- new(VLMInterface)
  texts <- c(output_file = "a b.txt", input_data_folder = "no/such/folder/",
             initiation_filename = "i.csv", cessation_filename = "c.csv",
             mortality_filename = "ocm-excl-lung-cancer.csv", cpd_filename = "",
             smok_params_source = "https://example.org/smok.zip",
             mort_params_source = "/tmp/mort.zip", mort_params_type = "whatever")
  for (name in names(texts)) {
    vlm[[name]] <- texts[[name]]
    expect_identical(vlm[[name]], texts[[name]], label = name)
  }
  vlm$immediate_cessation_year <- 1800L
  expect_identical(vlm$immediate_cessation_year, 1800L)
})

test_that("loading stops at the first missing table file, naming its path", {
  folder <- fixture_folder()
  vlm <- fixture_engine()
  vlm$cessation_filename <- "smok/missing.csv"
  vlm$mortality_filename <- "mort/missing.csv"
  expect_error(vlm$get_rng_state_fingerprint(),
               paste0("Input file does not exist: ", folder, "/smok/missing.csv"),
               fixed = TRUE)

  # A folder ending in "/" gets no second separator.
  vlm$input_data_folder <- paste0(folder, "/")
  vlm$cessation_filename <- "smok/cessation.csv"
  expect_error(vlm$get_rng_state_fingerprint(),
               paste0("Input file does not exist: ", folder, "/mort/missing.csv"),
               fixed = TRUE)
})
