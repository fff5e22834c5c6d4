# What-if tables (vlm_scenario), paired comparisons (vlm_compare) and their plot.
# The legacy_random fixture has one two-year cohort (1950-1951), so calendar
# cuts through it show the split into single birth years.

# Cells of an engine's initiation or cessation table as the engine stores them
# (-1: no data), one row per race, sex, single birth year and age, with the
# calendar year of the cell.
table_cells <- function(vlm, what) {
  shape <- vlm$get_data_shape()
  ages <- shape[[paste0(what, "_ages")]]
  ages <- seq(ages$min, ages$max)
  filename <- vlm[[paste0(what, "_filename")]]
  cells <- Velmora:::.vlm_read_rate_cells(file.path(vlm$input_data_folder, filename), shape,
                                          ages)
  births <- Velmora:::.vlm_birth_years(shape)
  by_year <- cells[, , births$cohort, , drop = FALSE]
  grid <- expand.grid(race = seq_len(shape$num_races) - 1L,
                      sex = seq_len(shape$num_sexes) - 1L, birth = births$year, age = ages)
  grid$year <- grid$birth + grid$age
  grid$value <- as.vector(by_year)
  grid
}

random_engine <- function(name = "legacy_random") {
  vlm <- fixture_engine(name)
  vlm$num_threads <- 1L
  vlm
}

# Persons of every valid race and sex (race 1 has men only) in the three birth years.
random_persons <- function(n = 60L) {
  kind <- rep_len(1:3, n)
  data.frame(race = c(0L, 0L, 1L)[kind], sex = c(0L, 1L, 0L)[kind],
             birth_cohort = rep(1950:1952, each = ceiling(n / 3))[seq_len(n)])
}

test_that("a multiplier of 1 gives the base tables and a comparison without difference", {
  local_params_cache()
  for (fixture in c("legacy_random", "tiny_legacy")) {
    base <- random_engine(fixture)
    if (fixture == "tiny_legacy") {
      base$initiation_filename <- "smok/initiation.txt"
      base$cessation_filename <- "smok/cessation.txt"
      base$mortality_filename <- "mort/acm.txt"
      base$cpd_filename <- "smok/cpd.txt"
    }
    same <- vlm_scenario(base, initiation = 1, cessation = 1, from_year = 1961)
    shape <- base$get_data_shape()
    expect_identical(same$get_data_shape()[names(shape) != "cpd_rows_loaded"],
                     shape[names(shape) != "cpd_rows_loaded"])
    for (what in c("initiation", "cessation")) {
      expect_identical(table_cells(same, what), table_cells(base, what))
    }
    persons <- random_persons()
    persons$race <- persons$race * (shape$num_races > 1L)
    expect_identical(same$runSimFromDataFrame(persons), base$runSimFromDataFrame(persons))
    x <- vlm_compare(base, same, persons)
    expect_true(all(x$deaths_averted == 0 & x$life_years_gained == 0 &
                      x$current_base == x$current_scenario))
    expect_true(sum(x$deaths_base) > 0)
  }
})

test_that("a change reaches the cells from from_year on, capped at 1, and keeps no-data cells", {
  local_params_cache()
  base <- random_engine()
  base_cells <- table_cells(base, "initiation")
  cases <- list(
    list(multiplier = 0.5, from_year = 1961L),
    list(multiplier = 4, from_year = 1962L),
    list(multiplier = 0, from_year = NULL)
  )
  for (case in cases) {
    scenario <- vlm_scenario(base, initiation = case$multiplier, from_year = case$from_year)
    cells <- table_cells(scenario, "initiation")
    expect_identical(cells[1:5], base_cells[1:5])
    p <- base_cells$value
    reached <- if (is.null(case$from_year)) rep(TRUE, nrow(base_cells)) else
      base_cells$year >= case$from_year
    # The engine reads exactly the products computed in R.
    expected <- ifelse(reached, pmin(1, p * case$multiplier), p)
    expect_identical(cells$value, expected)
    expect_true(all(cells$value >= 0 & cells$value <= 1))
    expect_identical(table_cells(scenario, "cessation"), table_cells(base, "cessation"))
  }
  # The tiny tables have no data (".") for women born in 1952; those cells stay so.
  tiny <- random_engine("tiny")
  doubled <- table_cells(vlm_scenario(tiny, initiation = 2, from_year = 1960), "initiation")
  no_data <- table_cells(tiny, "initiation")$value == -1
  expect_true(any(no_data))
  expect_identical(doubled$value[no_data], rep(-1, sum(no_data)))
  expect_identical(unique(doubled$value[!no_data & doubled$year >= 1960]), c(0, 1))
})

test_that("multipliers that need every digit give tables the engine reads exactly", {
  local_params_cache()
  base <- new(VLMInterface)
  base$num_threads <- 1L
  base_cells <- table_cells(base, "initiation")
  reached <- base_cells$year >= 2025L & base_cells$value >= 0
  cases <- list(
    list(label = "1/3", change = 1 / 3, m = rep(1 / 3, sum(reached))),
    list(label = "pi", change = pi, m = rep(pi, sum(reached))),
    list(label = "smooth", change = function(sex, age, year) exp(-0.05 * (year - 2025)),
         m = exp(-0.05 * (base_cells$year[reached] - 2025)))
  )
  for (case in cases) {
    scenario <- vlm_scenario(base, initiation = case$change, from_year = 2025)
    cells <- table_cells(scenario, "initiation")
    expected <- base_cells$value
    expected[reached] <- pmin(1, expected[reached] * case$m)
    expect_identical(cells$value, expected, label = case$label)
    expect_identical(table_cells(scenario, "cessation"), table_cells(base, "cessation"))
    expect_identical(nrow(scenario$runSimFromFixedValues(20L, 0L, 1L, 2010L)), 20L)
  }
})

test_that("a cut through a cohort of several birth years splits it, with its CPD rows", {
  local_params_cache()
  base <- random_engine()
  cases <- list(
    # 1961 falls between age 10 of the 1950 and of the 1951 births: split.
    list(from_year = 1961L, starts = 1950:1952, ends = 1950:1952),
    # From 1960 on every cell of both birth years is reached alike: no split.
    list(from_year = 1960L, starts = c(1950L, 1952L), ends = c(1951L, 1952L)),
    # A function of the year that differs within the cohort splits it too.
    list(from_year = NULL, multiplier = function(sex, age, year) ifelse(year %% 2 == 0, 1, 2),
         starts = 1950:1952, ends = 1950:1952)
  )
  for (case in cases) {
    multiplier <- if (is.null(case$multiplier)) 0.5 else case$multiplier
    scenario <- vlm_scenario(base, cessation = multiplier, from_year = case$from_year)
    shape <- scenario$get_data_shape()
    expect_identical(shape$cohort_start_years, case$starts)
    expect_identical(shape$cohort_end_years, case$ends)
    expect_identical(shape$cpd_rows_loaded, 2L * 2L * length(case$starts) * 11L)
    expect_identical(shape$cpd_rows_skipped, 0L)
  }
  # Split cohorts keep the base's initiation cells in every single year.
  split <- vlm_scenario(base, cessation = 0.5, from_year = 1961)
  expect_identical(table_cells(split, "initiation"), table_cells(base, "initiation"))
  record <- read.dcf(file.path(dirname(dirname(file.path(split$input_data_folder,
                                                           split$cessation_filename))),
                               "scenario.dcf"))
  expect_identical(unname(record[1, "Split-Cohorts"]), "1950-1951")
})

test_that("no one starts smoking from a year on when initiation is multiplied by 0", {
  local_params_cache()
  base <- random_engine()
  persons <- random_persons(3000L)
  stopped <- vlm_scenario(base, initiation = 0, from_year = 1962)
  started_in <- function(vlm) {
    r <- vlm$runSimFromDataFrame(persons)
    started <- r$smoking_initiation_age != -999L
    persons$birth_cohort[started] + r$smoking_initiation_age[started]
  }
  expect_true(any(started_in(base) >= 1962L))
  years <- started_in(stopped)
  expect_true(length(years) > 0L)
  expect_true(all(years < 1962L))
})

test_that("the same scenario is written once and recorded in the configuration list", {
  cache <- local_params_cache()
  base <- random_engine()
  base$immediate_cessation_year <- 1990L
  base$rngstream_seed <- c(1, 2, 3, 4, 5, 6)
  first <- vlm_scenario(base, initiation = 0.5, from_year = 1961, name = "half")
  folders <- list.files(file.path(cache, "scenarios"), full.names = TRUE)
  expect_length(folders, 1L)
  hash <- basename(folders)
  stamp <- file.path(folders, "written-once")
  file.create(stamp)

  again <- vlm_scenario(base, initiation = function(sex, age, year) rep(0.5, length(age)),
                        from_year = 1961, name = "other name")
  expect_true(file.exists(stamp))
  expect_identical(again$cessation_filename, first$cessation_filename)
  other <- vlm_scenario(base, initiation = 0.5, from_year = 1962)
  expect_length(list.files(file.path(cache, "scenarios")), 2L)
  expect_false(identical(other$initiation_filename, first$initiation_filename))

  config <- first$getConfig()
  source <- config$smok_params_source
  base_init <- normalizePath(file.path(base$input_data_folder, base$initiation_filename))
  expect_true(startsWith(source, paste0("scenario \"half\" (hash ", hash, "): ")))
  expect_true(grepl("initiation x 0.5 from 1961; cessation unchanged; base tables ", source,
                    fixed = TRUE))
  expect_true(grepl(base_init, source, fixed = TRUE))
  expect_identical(config$immediate_cessation_year, 1990L)
  expect_identical(config$seeds, 1:6)
  expect_identical(normalizePath(file.path(first$input_data_folder, first$mortality_filename)),
                   normalizePath(file.path(base$input_data_folder, base$mortality_filename)))
  record <- read.dcf(file.path(folders, "scenario.dcf"))
  expect_identical(unname(record[1, c("Hash", "Initiation", "Base-Initiation")]),
                   c(hash, "x 0.5 from 1961", base_init))
  expect_identical(unname(record[1, "Base-Initiation-MD5"]), unname(tools::md5sum(base_init)))

  # The list alone rebuilds the scenario: same tables, same histories.
  persons <- random_persons()
  copy <- new(VLMInterface, config)
  expect_identical(copy$runSimFromDataFrame(persons), first$runSimFromDataFrame(persons))
})

test_that("a scenario folder that no longer holds what was written is written again", {
  cache <- local_params_cache()
  base <- random_engine()
  persons <- random_persons()
  first <- vlm_scenario(base, cessation = 0.5, from_year = 1961)
  folder <- list.files(file.path(cache, "scenarios"), full.names = TRUE)
  table <- file.path(folder, "smok", "cessation.csv")
  written <- readLines(table)
  histories <- first$runSimFromDataFrame(persons)
  other_tables <- file.path(base$input_data_folder, base$cessation_filename)
  cases <- list(
    list(reason = "smok/cessation.csv has changed since it was written",
         tamper = function() writeLines(written[1:20], table)),
    list(reason = "smok/cessation.csv has changed", tamper = function() file.create(table)),
    list(reason = "smok/cessation.csv is a link",
         tamper = function() file.remove(table) && file.symlink(other_tables, table)),
    list(reason = "smok/cessation.csv is missing", tamper = function() file.remove(table)),
    list(reason = "smok is not a folder", tamper = function() {
      unlink(file.path(folder, "smok"), recursive = TRUE)
      file.symlink(file.path(base$input_data_folder, "smok"), file.path(folder, "smok"))
    }),
    list(reason = "it has no readable record of its files",
         tamper = function() writeLines("garbage", file.path(folder, ".velmora-files")))
  )
  for (case in cases) {
    if (grepl("link|folder", case$reason) && .Platform$OS.type == "windows") next
    case$tamper()
    expect_message(again <- vlm_scenario(base, cessation = 0.5, from_year = 1961),
                   case$reason, fixed = TRUE)
    expect_identical(Sys.readlink(c(table, file.path(folder, "smok"))), c("", ""))
    expect_identical(readLines(table), written)
    expect_identical(again$runSimFromDataFrame(persons), histories)
    # Mended, it is reused silently.
    expect_silent(vlm_scenario(base, cessation = 0.5, from_year = 1961))
  }
  # The base tables behind the links were left alone.
  expect_identical(unname(tools::md5sum(other_tables)),
                   unname(tools::md5sum(file.path(fixture_folder("legacy_random"),
                                                  "smok/cessation.csv"))))
})

test_that("a relative cache folder is made absolute and a lost race to create it is silent", {
  local_params_cache()
  base <- random_engine()
  persons <- random_persons()
  work <- tempfile("work-")
  dir.create(work)
  old <- setwd(work)
  on.exit(setwd(old), add = TRUE)
  Sys.setenv(R_USER_CACHE_DIR = "relative-cache")
  cache <- file.path(work, "relative-cache", "R", "Velmora")
  expect_identical(vlm_params_cache_dir(), cache)
  scenario <- vlm_scenario(base, initiation = 0.5, from_year = 1961)
  expect_true(startsWith(engine_path(scenario, scenario$initiation_filename),
                         normalizePath(file.path(cache, "scenarios"))))
  expect_identical(nrow(scenario$runSimFromDataFrame(persons)), 60L)

  # Another session put the same folder in place first: the second one's
  # rename fails, and that is no warning (not even under warn = 2).
  target <- list.files(file.path(cache, "scenarios"), full.names = TRUE)
  stage <- function() {
    staging <- tempfile(".writing-", tmpdir = dirname(target))
    dir.create(file.path(staging, "smok"), recursive = TRUE)
    for (f in list.files(file.path(target, "smok"))) {
      file.copy(file.path(target, "smok", f), file.path(staging, "smok", f))
    }
    file.copy(file.path(target, "scenario.dcf"), staging)
    Velmora:::.vlm_record_files(staging)
    staging
  }
  table <- file.path(target, "smok", "initiation.csv")
  long_ago <- as.POSIXct("2001-01-01", tz = "UTC")
  Sys.setFileTime(table, long_ago)
  warn <- options(warn = 2)
  on.exit(options(warn), add = TRUE)
  expect_silent(Velmora:::.vlm_install_folder(stage(), target))
  # Identical tables are not replaced.
  expect_equal(as.numeric(file.info(table)$mtime), as.numeric(long_ago))
  expect_null(Velmora:::.vlm_folder_problem(target))
  unlink(work, recursive = TRUE)
})

test_that("bad changes and years are refused with clear errors", {
  local_params_cache()
  base <- random_engine()
  must_be <- "initiation must be NULL, one multiplier (a number) or a function"
  cases <- list(
    list(list(), "Give a change: initiation, cessation or both"),
    list(list(initiation = -0.5),
         "initiation multiplier must be a finite number, 0 or above, not -0.5"),
    list(list(cessation = Inf),
         "cessation multiplier must be a finite number, 0 or above, not Inf"),
    list(list(initiation = c(1, 2)), must_be),
    list(list(initiation = "0.5"), must_be),
    list(list(initiation = NA_real_), must_be),
    list(list(initiation = function(sex, age, year) 0.5, from_year = 1960),
         paste("initiation multiplier function must return one number per cell; for 66 cells",
               "it returned a numeric vector of length 1")),
    list(list(initiation = function(sex, age, year) as.character(age)),
         "for 66 cells it returned an object of class character"),
    list(list(cessation = function(sex, age, year) ifelse(age > 15, -1, 1), from_year = 1960),
         paste("cessation multiplier function must return finite numbers, 0 or above;",
               "it gave -1 for sex 0, age 16, year 1966")),
    list(list(cessation = function(sex, age, year) stop("no such policy")),
         "cessation multiplier function failed: no such policy"),
    list(list(initiation = 0.5, from_year = 1959),
         "from_year 1959 lies outside the calendar years of the tables (1960 to 1972)"),
    list(list(initiation = 0.5, from_year = 1973),
         "from_year 1973 lies outside the calendar years"),
    list(list(initiation = 0.5, from_year = 1960.5),
         "from_year must be NULL or one whole number"),
    list(list(initiation = 0.5, name = ""), "name must be NULL or one non-empty text")
  )
  for (case in cases) {
    expect_error(do.call(vlm_scenario, c(list(base), case[[1]])), case[[2]], fixed = TRUE)
  }
  expect_error(vlm_scenario(list(), initiation = 1), "vlm must be a VLMInterface object",
               fixed = TRUE)
  # A faulty base fails with the engine's own message.
  broken <- random_engine("tiny")
  broken$cessation_filename <- "smok/missing.csv"
  expect_error(suppressWarnings(vlm_scenario(broken, initiation = 1)), "smok/missing.csv",
               fixed = TRUE)
})

test_that("paired runs have a far smaller variance of deaths averted than independent seeds", {
  local_params_cache()
  base <- random_engine()
  scenario <- vlm_scenario(base, cessation = 3, from_year = 1965)
  persons <- random_persons(300L)
  averted <- function(seed, scenario_seed) {
    base$rngstream_seed <- rep(seed, 6)
    scenario$rngstream_seed <- rep(scenario_seed, 6)
    x <- suppressMessages(vlm_compare(base, scenario, persons))
    sum(x$deaths_averted)
  }
  seeds <- 1:8
  paired <- vapply(seeds, function(s) averted(s, s), 0)
  independent <- vapply(seeds, function(s) averted(s, s + 100), 0)
  expect_lt(var(paired), var(independent) / 4)
  base$rngstream_seed <- rep(1, 6)
  scenario$rngstream_seed <- rep(2, 6)
  expect_message(vlm_compare(base, scenario, persons), "different random streams")
})

test_that("a comparison counts smokers, deaths and life-years by year, sex and age group", {
  local_params_cache()
  base <- random_engine()
  scenario <- vlm_scenario(base, cessation = 3, from_year = 1965)
  persons <- random_persons(600L)
  years <- 1955:2000
  x <- vlm_compare(base, scenario, persons, years = years)
  expect_s3_class(x, "vlm_compare")
  expect_identical(attr(x, "segments"), 600L)
  expect_identical(names(x), c(
    "year", "current_base", "current_scenario", "prevalence_base", "prevalence_scenario",
    "deaths_base", "deaths_scenario", "deaths_averted", "cumulative_deaths_averted",
    "life_years_base", "life_years_scenario", "life_years_gained",
    "cumulative_life_years_gained"))
  expect_identical(x$year, years)

  # The counts agree with the histories of the base run with one segment per person.
  one <- base$getConfig()
  one$number_of_segments <- nrow(persons)
  runs <- list(base = new(VLMInterface, one))
  one$input_data_folder <- scenario$input_data_folder
  one[c("initiation_filename", "cessation_filename", "mortality_filename", "cpd_filename")] <-
    list(scenario$initiation_filename, scenario$cessation_filename,
         scenario$mortality_filename, scenario$cpd_filename)
  runs$scenario <- new(VLMInterface, one)
  for (run in names(runs)) {
    histories <- cbind(persons, runs[[run]]$runSimFromDataFrame(persons))
    prevalence <- vlm_prevalence(histories, by = "year", years = years, group = NULL)
    died <- histories$birth_cohort + histories$age_at_death
    died <- died[histories$age_at_death != -999L]
    expect_equal(x[[paste0("current_", run)]], prevalence$current)
    expect_equal(x[[paste0("life_years_", run)]], prevalence$alive)
    expect_equal(x[[paste0("prevalence_", run)]], prevalence$prevalence)
    expect_equal(x[[paste0("deaths_", run)]], as.vector(table(factor(died, levels = years))))
  }
  expect_identical(x$cumulative_deaths_averted, cumsum(x$deaths_averted))
  expect_identical(x$cumulative_life_years_gained, cumsum(x$life_years_gained))
  # Before the change the paired runs are the same person by person.
  expect_true(all(x$life_years_gained[x$year < 1965] == 0))
  expect_true(all(x$deaths_averted[x$year < 1965] == 0))

  # Sex and age groups split the same counts; the cumulative sums run per group.
  split <- vlm_compare(base, scenario, persons, years = years, group = "sex",
                       age_groups = c(0, 15, 30))
  expect_identical(names(split)[1:3], c("sex", "age_group", "year"))
  expect_identical(levels(split$age_group), c("0-14", "15-29", "30+"))
  for (column in c("current_base", "deaths_scenario", "life_years_gained")) {
    expect_equal(as.vector(tapply(split[[column]], split$year, sum)), x[[column]])
  }
  women_15 <- split[split$sex == 1L & split$age_group == "15-29", ]
  expect_identical(women_15$cumulative_deaths_averted, cumsum(women_15$deaths_averted))
  # Years shown need not be consecutive: the sums still add every year from the first.
  some <- vlm_compare(base, scenario, persons, years = c(1960L, 1970L, 1980L))
  expect_identical(some$cumulative_life_years_gained,
                   x$cumulative_life_years_gained[x$year %in% c(1960L, 1970L, 1980L)] -
                     sum(x$life_years_gained[x$year < 1960L]))
  expect_identical(attr(vlm_compare(base, scenario, persons, years = years, segments = 3),
                        "segments"), 3L)
})

test_that("with several workers both runs go through vlm_run_future, to the same counts", {
  local_params_cache()
  base <- random_engine()
  scenario <- vlm_scenario(base, cessation = 3, from_year = 1965)
  args <- list(base, scenario, random_persons(90L), years = 1955:1990, group = "sex",
               age_groups = c(0, 20), segments = 6)
  local_plan(future::sequential)
  here <- do.call(vlm_compare, args)
  local_plan(future::multisession, workers = 2)
  expect_identical(do.call(vlm_compare, args), here)
  # One segment per person, the default, runs as a few chunks of one-person
  # segments, one engine run each.
  args$segments <- NULL
  few <- do.call(vlm_compare, args)
  expect_identical(attr(few, "segments"), 90L)
  local_plan(future::sequential)
  expect_identical(do.call(vlm_compare, args), few)
})

test_that("comparison arguments are checked", {
  base <- random_engine()
  persons <- random_persons()
  twister <- random_engine()
  twister$rng_strategy <- "MersenneTwister"
  cases <- list(
    list(list(list(), base, persons), "base must be a VLMInterface object"),
    list(list(base, "x", persons), "scenario must be a VLMInterface object"),
    list(list(base, base, persons, segments = 0), "segments must be NULL or one whole number"),
    list(list(base, twister, persons, segments = 2), "MersenneTwister is restricted to 1 segment"),
    list(list(base, base, persons, age_groups = c(18, 0)), "age_groups must be the increasing"),
    list(list(base, base, persons, group = "age"), "group must name columns among race"),
    list(list(base, base, persons, years = 1950.5), "years must be whole numbers"),
    list(list(base, base, persons, years = 1e10),
         "years must be whole numbers of at most 2147483647 in size"),
    list(list(base, base, persons, years = c(1950, 2201)),
         "years must lie from 0 to 2200, the last simulated calendar year"),
    list(list(base, base, persons, age_groups = 1e10),
         "age_groups must be whole numbers of at most 2147483647 in size"),
    list(list(base, base, persons, age_groups = c(0, NA)), "age_groups must be whole numbers"),
    list(list(base, base, persons, group = list("sex")),
         "group must be NULL or a character vector naming columns among race, sex and"),
    list(list(base, base, persons, group = NA), "group must be NULL or a character vector"),
    list(list(base, base, persons[c("race", "sex")]),
         "persons must have the columns race, sex and birth_cohort; it has no birth_cohort"),
    list(list(base, base, within(persons, sex[2] <- 2L)), "persons$sex is 2 in row 2")
  )
  for (case in cases) {
    expect_error(do.call(vlm_compare, case[[1]]), case[[2]], fixed = TRUE)
  }
  # Mersenne Twister streams have no substreams: one segment.
  expect_identical(attr(vlm_compare(twister, twister, persons), "segments"), 1L)
})

test_that("the comparison plot draws three panels, or a ggplot", {
  local_params_cache()
  base <- random_engine()
  x <- vlm_compare(base, vlm_scenario(base, cessation = 3, from_year = 1965), random_persons(),
                   years = 1955:1990, group = "sex")
  pdf(NULL)
  on.exit(dev.off())
  expect_identical(vlm_plot_compare(x), x)
  expect_error(vlm_plot_compare(data.frame()), "x must be the result of vlm_compare()",
               fixed = TRUE)
  nobody <- vlm_compare(base, base, random_persons()[0, ])
  expect_identical(nrow(nobody), 0L)
  engines <- if (requireNamespace("ggplot2", quietly = TRUE)) c("base", "ggplot2") else "base"
  for (engine in engines) {
    expect_error(vlm_plot_compare(nobody, engine = engine),
                 "x has no rows to plot: the comparison counted no persons or no years",
                 fixed = TRUE)
  }
  if (requireNamespace("ggplot2", quietly = TRUE)) {
    expect_s3_class(vlm_plot_compare(x, engine = "ggplot2"), "ggplot")
  }
})
