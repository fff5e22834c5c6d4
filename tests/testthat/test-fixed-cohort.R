# Fixed-cohort runs: the request checks against the loaded tables, the hand-over
# to the population run and what the run leaves in the last-run record.

test_that("a request outside the tables names what the tables have", {
  vlm <- run_engine("tiny")  # race 0, sexes 0 and 1, cohorts 1950-1951 and 1952
  cases <- list(
    list(args = list(0L, 0L, 0L, 1950L),
         message = "Requested repeat value 0 is invalid. repeat must be >= 1."),
    list(args = list(5L, 1L, 0L, 1950L), message = paste(
      "Requested race value 1 is not available in the loaded parameter set.",
      "Available race values are 0..0 (count=1).")),
    list(args = list(5L, 0L, 2L, 1950L), message = paste(
      "Requested sex value 2 is not available in the loaded parameter set.",
      "Available sex values are 0..1 (count=2).")),
    list(args = list(5L, 0L, -1L, 1950L), message = "Requested sex value -1 is not available"),
    list(args = list(5L, 0L, 0L, 1949L), message = paste(
      "Requested cohort_year 1949 is not available in the loaded parameter set.",
      "Available cohort range is [1950, 1952] across 2 cohort windows.")),
    list(args = list(5L, 0L, 0L, 1953L), message = "Requested cohort_year 1953 is not available")
  )
  for (case in cases) {
    expect_error(do.call(vlm$runSimFromFixedValues, case$args), case$message, fixed = TRUE)
  }
  # Race is judged before sex, sex before the cohort year.
  expect_error(vlm$runSimFromFixedValues(5L, 3L, 3L, 1900L), "Requested race value 3",
               fixed = TRUE)
  expect_error(vlm$runSimFromFixedValues(5L, 0L, 3L, 1900L), "Requested sex value 3",
               fixed = TRUE)
  # Nothing was recorded, and the repeat check reads no file.
  expect_error(vlm$getReproConfig(), "No completed simulation", fixed = TRUE)
  vlm$input_data_folder <- file.path(tempdir(), "no-tables-here")
  expect_error(vlm$runSimFromFixedValues(-3L, 0L, 0L, 1950L),
               "Requested repeat value -3 is invalid.", fixed = TRUE)
})

test_that("race, sex and cohort year are judged as R gave them, before narrowing", {
  vlm <- run_engine("tiny")  # race 0, sexes 0 and 1, cohorts 1950-1951 and 1952
  not_available <- function(what, value) {
    available <- c(race = "Available race values are 0..0 (count=1).",
                   sex = "Available sex values are 0..1 (count=2).",
                   cohort_year = "Available cohort range is [1950, 1952] across 2 cohort windows.")
    label <- if (what == "cohort_year") "cohort_year" else paste(what, "value")
    paste("Requested", label, value, "is not available in the loaded parameter set.",
          available[[what]])
  }
  cases <- list(
    list(args = list(5L, NA, 0L, 1950L), message = "Invalid value of 'NA' for race at index 0"),
    list(args = list(5L, 0L, NA_integer_, 1950L),
         message = "Invalid value of 'NA' for sex at index 0"),
    list(args = list(5L, 0L, 0L, NA_real_),
         message = "Invalid value of 'NA' for cohort_year at index 0"),
    # Values that narrowed to 16 bits wrapped into valid ones (65536 to 0,
    # 67486 to 1950, 2^31 - 1 to -1).
    list(args = list(5L, 65536L, 0L, 1950L), message = not_available("race", 65536)),
    list(args = list(5L, 0L, 65536L, 1950L), message = not_available("sex", 65536)),
    list(args = list(5L, 0L, 0L, 67486L), message = not_available("cohort_year", 67486)),
    list(args = list(5L, 0L, 0L, 2147483647), message = not_available("cohort_year", 2147483647)),
    list(args = list(5L, 0L, 0L, 1e10), message = not_available("cohort_year", "10000000000")),
    list(args = list(5L, -32769, 0L, 1950L), message = not_available("race", -32769)),
    list(args = list(5L, 0L, 0L, 1950.5),
         message = "Invalid value of '1950.5' for cohort_year at index 0. cohort_year must hold whole numbers."),
    list(args = list(5L, TRUE, 0L, 1950L),
         message = "Invalid value of 'TRUE' for race at index 0. race must hold whole numbers, not logical values."),
    list(args = list(5L, 0L, 1 - 2i, 1950L),
         message = "Invalid value of '1-2i' for sex at index 0. sex must hold whole numbers, not complex numbers."),
    list(args = list(5L, 0L, factor(0), 1950L),
         message = "Invalid value of '0' for sex at index 0. sex must hold whole numbers, not a factor."),
    list(args = list(5L, c(0L, 0L), 0L, 1950L), message = "Expecting a single value: [extent=2]."),
    list(args = list(5L, 0L, integer(), 1950L), message = "Expecting a single value: [extent=0].")
  )
  for (case in cases) {
    expect_error(do.call(vlm$runSimFromFixedValues, case$args), case$message, fixed = TRUE)
  }
  expect_error(vlm$getReproConfig(), "No completed simulation", fixed = TRUE)
  # A missing or broken value is refused before any table is read.
  vlm$input_data_folder <- file.path(tempdir(), "no-tables-here")
  expect_error(vlm$runSimFromFixedValues(5L, 0L, 0L, NA), "for cohort_year at index 0",
               fixed = TRUE)

  # Whole numbers stored as doubles are the integers they hold.
  vlm <- run_engine("tiny")
  expect_identical(vlm$runSimFromFixedValues(4, 0, 1, 1951), vlm$runSimFromFixedValues(4L, 0L, 1L, 1951L))
  bundle <- vlm$runSimFromFixedValues(4, 0, 1, 1951, TRUE, NULL)
  expect_identical(bundle$original_config,
                   list(individuals = 4L, race = 0L, sex = 1L, cohort_year = 1951L))
})

test_that("a fixed cohort returns only the history columns and is recorded", {
  vlm <- run_engine("legacy_random")
  result <- vlm$runSimFromFixedValues(1000L, 1L, 0L, 1952L)
  expect_identical(names(result), c(history_columns, "cigarettes_per_day"))
  expect_identical(nrow(result), 1000L)
  expect_true(vlm$last_completed_sim_was_fixed_cohort())
  config <- vlm$getReproConfig()
  expect_identical(config[c("number_of_segments", "cohort_year", "repeat", "race", "sex")],
                   list(number_of_segments = 1L, cohort_year = 1952L, `repeat` = 1000L,
                        race = 1L, sex = 0L))
  # The same request with the same settings gives the same histories.
  expect_identical(vlm$runSimFromFixedValues(1000L, 1L, 0L, 1952L), result)
  # It is the population run of a constant data frame.
  expect_identical(vlm$runSimFromDataFrame(persons(rep(1L, 1000), 0L, 1952L)), result)
  expect_false(vlm$last_completed_sim_was_fixed_cohort())
  expect_identical(vlm$getReproConfig()$cohort_year, 1952L)

  vlm$cpd_format <- "none"
  expect_identical(names(vlm$runSimFromFixedValues(3L, 0L, 1L, 1950L)), history_columns)
})

test_that("the bundle of a fixed cohort carries the request as its original config", {
  vlm <- run_engine("tiny")
  bundle <- vlm$runSimFromFixedValues(4L, 0L, 1L, 1951L, TRUE, NULL)
  expect_identical(bundle$original_config,
                   list(individuals = 4L, race = 0L, sex = 1L, cohort_year = 1951L))
  expect_identical(bundle$results$cigarettes_per_day, rep("", 4))
  expect_identical(bundle$repro_config$`repeat`, 4L)
  expect_identical(bundle$repro_config$individuals, 4L)
  expect_identical(bundle$run_info$persons, 4L)
  given <- list(note = "mine")
  expect_identical(vlm$runSimFromFixedValues(4L, 0L, 1L, 1951L, TRUE, given)$original_config,
                   given)
})

test_that("a file run records the request but not the cohort year", {
  vlm <- run_engine("tiny")
  vlm$runSimFromFixedValues(2L, 0L, 0L, 1950L)
  out <- tempfile(fileext = ".txt")
  summary <- quiet(vlm$runSimFromFixedValues(3L, 0L, 1L, 1952L, out))
  expect_identical(summary$rows, 3L)
  expect_identical(vlm$output_file, "")
  expect_true(vlm$last_completed_sim_was_fixed_cohort())
  config <- vlm$getReproConfig()
  expect_identical(c(config$`repeat`, config$sex, config$cohort_year), c(3L, 1L, 1950L))
  expect_identical(nrow(data_lines(out)), 3L)
})

test_that("a hand-over the population run refuses does not mark the next run", {
  vlm <- run_engine("tiny")
  vlm$input_data_folder <- three_sex_tables()
  expect_error(vlm$runSimFromFixedValues(2L, 0L, 2L, 1950L),
               "Invalid value of '2' for sex at index 0", fixed = TRUE)
  # The request was recorded before the hand-over.
  vlm$runSimFromDataFrame(persons())
  expect_false(vlm$last_completed_sim_was_fixed_cohort())
  expect_identical(vlm$getReproConfig()$`repeat`, 2L)
})

test_that("a fixed cohort is checked and run on one load of the tables, kept for that run only", {
  vlm <- run_engine("tiny")
  extra <- extra_cpd_cohort_tables()
  vlm$input_data_folder <- extra
  # These tables say on each load that they skip CPD rows: on the message
  # stream when loaded, on the console when a run uses them.
  streams <- function(expr) {
    messages <- capture.output(console <- capture.output(expr), type = "message")
    c(loads = sum(startsWith(messages, "[INFO] CPD file:")),
      runs = sum(startsWith(console, "[INFO] CPD file:")))
  }
  expect_identical(streams(vlm$runSimFromFixedValues(5L, 0L, 0L, 1950L)), c(loads = 1L, runs = 1L))

  # A request checked against other tables whose hand-over is then refused ...
  vlm$input_data_folder <- three_sex_tables()
  expect_error(vlm$runSimFromFixedValues(2L, 0L, 2L, 1950L),
               "Invalid value of '2' for sex at index 0", fixed = TRUE)
  # ... leaves them to no later run: the next one loads the tables it is set to.
  vlm$input_data_folder <- extra
  expect_identical(streams(vlm$runSimFromDataFrame(persons())), c(loads = 1L, runs = 1L))
})
