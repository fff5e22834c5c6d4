test_that("get_data_shape reports the dimensions of the tables", {
  shape <- fixture_engine()$get_data_shape()
  expect_identical(shape, list(
    num_races = 1L, num_sexes = 2L, num_cohorts = 2L,
    cohort_start_years = c(1950L, 1952L), cohort_end_years = c(1951L, 1952L),
    first_cohort = list(start = 1950L, end = 1951L),
    last_cohort = list(start = 1952L, end = 1952L),
    initiation_ages = list(min = 10L, max = 20L),
    cessation_ages = list(min = 10L, max = 20L),
    mortality_ages = list(min = 0L, max = 30L),
    mortality_years = list(min = 1950L, max = 2300L),
    cpd_ages = list(min = 10L, max = 20L),
    num_intensity_groups = 2L, cpd_rows_loaded = 44L, cpd_rows_skipped = 0L
  ))
})

test_that("a trailing slash on the folder still reaches the tables", {
  vlm <- fixture_engine()
  expected <- vlm$get_data_shape()
  vlm$input_data_folder <- paste0(fixture_folder(), "/")
  expect_identical(vlm$get_data_shape(), expected)
})

test_that("a missing table is an R error, and fixing the name is enough", {
  vlm <- fixture_engine()
  vlm$mortality_filename <- "mort/missing.csv"
  path <- paste0(fixture_folder(), "/mort/missing.csv")
  expect_error(
    suppressWarnings(vlm$get_data_shape()),
    paste0("The specified input file '", path, "' does not exist"),
    fixed = TRUE
  )
  vlm$mortality_filename <- "mort/acm.csv"
  expect_identical(vlm$get_data_shape()$num_sexes, 2L)
})

test_that("the engine's warning still reaches R with the error", {
  vlm <- fixture_engine()
  vlm$mortality_filename <- "mort/missing.csv"
  seen <- character()
  expect_error(withCallingHandlers(
    vlm$get_data_shape(),
    warning = function(w) {
      seen <<- c(seen, conditionMessage(w))
      invokeRestart("muffleWarning")
    }
  ), "does not exist", fixed = TRUE)
  expect_length(seen, 1)
  expect_match(seen, "^SimException: ")

  old <- options(warn = 2)
  on.exit(options(old))
  expect_error(vlm$get_data_shape(), "(converted from warning) SimException: ", fixed = TRUE)
  options(old)
  expect_identical(fixture_engine()$get_data_shape()$num_races, 1L)
})
