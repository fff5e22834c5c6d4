# print, summary and conversion of the summaries and comparisons, and how an
# engine object shows itself.

test_that("every summary prints a header naming its persons, then its rows", {
  headers <- list(
    prevalence = "Smoking prevalence by age: men and women born 1950-1960, 6 persons",
    prevalence_year = "Smoking prevalence by calendar year: men and women born 1950-1960",
    initiation = "Ages at initiation: men and women born 1950-1960, 6 persons",
    cessation = "Ages at cessation: men and women born 1950-1960, 6 persons",
    survival = "Survival by smoking status at age 20: men and women born 1950-1960",
    cpd = "Cigarettes per day of current smokers: men and women born 1950-1960"
  )
  summaries <- method_summaries()
  for (name in names(summaries)) {
    x <- summaries[[name]]
    out <- printed(x, n = Inf)
    expect_true(startsWith(out[1], paste("#", headers[[name]])), label = name)
    expect_true(any(grepl("groups: sex (Male, Female)", out, fixed = TRUE)), label = name)
    # The rows as a data frame prints them, all of them with n = Inf.
    body <- utils::capture.output(print(as.data.frame(x)))
    expect_identical(out[seq_along(body) + match(body[1], out) - 1L], body, label = name)
    utils::capture.output(expect_invisible(print(x)))
    expect_false(any(grepl("All persons", out)), label = name)
  }
})

test_that("long summaries show their first rows and say how to see the rest", {
  x <- vlm_prevalence(method_histories())
  cases <- list(list(n = NULL, rows = 20L, more = "# ... 180 more rows: print(x, n = Inf) shows all"),
                list(n = 5, rows = 5L, more = "# ... 195 more rows: print(x, n = Inf) shows all"),
                list(n = Inf, rows = 200L, more = NA_character_))
  for (case in cases) {
    out <- printed(x, n = case$n)
    expect_identical(sum(grepl("^[0-9]+ ", out)), case$rows, label = format(case$n))
    expect_identical(if (is.na(case$more)) FALSE else utils::tail(out, 1) == case$more,
                     !is.na(case$more))
  }
  expect_identical(sum(grepl("^[0-9]+ ", printed(x[1:30, ]))), 30L)
  expect_error(print(x, n = -1), "n must be NULL or one number of rows", fixed = TRUE)
})

test_that("summaries convert to data.table and tibble without loss", {
  for (x in c(method_summaries(), list(compare = NULL))) {
    if (is.null(x)) next
    plain <- as.data.frame(x)
    expect_identical(class(plain), "data.frame")
    expect_identical(names(plain), names(x))
    if (requireNamespace("data.table", quietly = TRUE)) {
      expect_identical(as.data.frame(data.table::as.data.table(x)), plain)
    }
    if (requireNamespace("tibble", quietly = TRUE)) {
      expect_identical(as.data.frame(tibble::as_tibble(x)), plain)
    }
  }
})

test_that("summary() gives one row per group, never averaging -999 sentinels", {
  s <- method_summaries()
  initiation <- summary(s$initiation)
  expect_s3_class(initiation, "vlm_summary")
  expect_identical(initiation$sex, 0:1)
  expect_identical(initiation$total, c(3L, 3L))
  expect_identical(initiation$n, c(3L, 1L))
  expect_equal(initiation$mean_age, c(52 / 3, 18))
  expect_identical(initiation$median_age, c(17L, 18L))

  prevalence <- summary(s$prevalence)
  expect_identical(names(prevalence), c("sex", "from_age", "to_age", "peak_prevalence",
                                        "peak_age", "mean_prevalence"))
  expect_equal(prevalence$peak_prevalence, c(1, 0))
  expect_identical(prevalence$peak_age, c(20L, 10L))
  expect_equal(prevalence$mean_prevalence, c(60 / 93, 0))
  expect_identical(names(summary(s$prevalence_year))[2:3], c("from_year", "to_year"))

  survival <- summary(s$survival)
  expect_identical(as.character(survival$status), rep(c("never", "former", "current"), 2))
  expect_identical(survival$at_risk, c(0L, 0L, 3L, 2L, 1L, 0L))
  expect_identical(survival$median_age, c(NA, NA, 60L, 22L, 70L, NA))
  expect_equal(survival$survival_at_last_age, c(NA, NA, 0, 0.5, 0, NA))

  cpd <- summary(s$cpd)
  expect_identical(cpd$smoker_years, c(5L, 0L))
  expect_equal(cpd$mean_cpd, c(22, NA))
  expect_identical(cpd$peak_age, c(17L, NA))

  out <- printed(initiation)
  expect_identical(out[1], paste("# Summary of ages at initiation: men and women born",
                                 "1950-1960, 6 persons"))
  expect_error(summary(s$cpd, ages = 1), "takes no further arguments", fixed = TRUE)
  expect_identical(nrow(summary(vlm_initiation_ages(method_histories()[0, ]))), 0L)
})

test_that("headers name a one-sex cohort, a bundle's scenario and unknown columns plainly", {
  women <- method_histories()[3:5, ]
  women$sex <- NULL
  women$birth_cohort <- NULL
  cases <- list(
    list(vlm_prevalence(women, sex = 1L, birth_cohort = 1960L),
         "# Smoking prevalence by age: women born 1960, 3 persons"),
    list(vlm_prevalence(women), "# Smoking prevalence by age: 3 persons"),
    list(vlm_prevalence(women, birth_cohort = 1960L),
         "# Smoking prevalence by age: 3 persons born 1960"),
    list(vlm_survival(list(results = women, repro_config = list(
      sex = 0L, cohort_year = 1950L,
      smok_params_source = "scenario \"tax\" (hash 0123abcd99): initiation x 0.5")),
      group = NULL),
      "# Survival by smoking status at age 40: men born 1950, 3 persons, scenario \"tax\"")
  )
  for (case in cases) {
    out <- with_width(200L, printed(case[[1]]))
    expect_identical(out[1], case[[2]])
    expect_false(any(grepl("All persons", out)))
  }
})

test_that("a comparison prints a compact view that fits the console", {
  local_params_cache()
  x <- method_comparison()
  out <- with_width(80L, printed(x))
  expect_identical(out[1:2], c(
    "# Comparison of \"quitting tripled\" against \"Base\": men and women (All Races and",
    "#   White) born 1950-1952, 90 persons"))
  expect_true(all(nchar(out) <= 80L))
  expect_true(any(grepl("^ +prevalence +deaths averted +life-years gained$", out)))
  expect_true(any(grepl("^sex year +base +scenario +year +cumulative +year +cumulative$", out)))
  expect_true(any(grepl("# Not shown: current_base, current_scenario, deaths_base,", out,
                        fixed = TRUE)))
  expect_identical(sum(grepl("^ +[01] [0-9]{4} ", out)), 20L)
  all <- printed(x, columns = "all", n = 3)
  expect_true(any(grepl("current_base", all, fixed = TRUE)))
  expect_error(print(x, columns = "some"), "should be one of", fixed = TRUE)
  # A table cut down to other columns prints as a data frame.
  expect_identical(utils::tail(printed(x[1:2, c("sex", "year", "deaths_base")]), 3)[1],
                   "  sex year deaths_base")

  s <- summary(x)
  by_sex <- split(as.data.frame(x), x$sex)
  expect_identical(s$deaths_averted,
                   unname(vapply(by_sex, function(g) sum(g$deaths_averted), 0L)))
  expect_identical(s$life_years_gained,
                   unname(vapply(by_sex, function(g) sum(g$life_years_gained), 0L)))
  expect_identical(s$to_year, c(2035L, 2035L))
})

test_that("an engine object shows its settings", {
  vlm <- new(VLMInterface)
  out <- format(vlm)
  expect_identical(out, c(
    "<VLMInterface> Velmora engine (core 6.5.3)",
    "  tables:      package default tables (extdata/2018)",
    "  strategy:    RngStream, seed 12345 12345 12345 12345 12345 12345 (default)",
    "  segments:    auto (-1)",
    "  threads:     auto (-1)",
    "  cpd_format:  sparse",
    "  output_file: none (runs return a data frame)"))
  expect_identical(utils::capture.output(show(vlm)), out)
  expect_identical(utils::capture.output(print(vlm)), out)

  vlm <- fixture_engine()
  vlm$mortality_filename <- "mort/acm2.csv"
  suppressMessages(vlm$rng_strategy <- "MersenneTwister")
  vlm$mt_seeds <- c(1, 2, 3, 4)
  vlm$cpd_format <- "legacy"
  vlm$output_file <- "out.txt"
  vlm$immediate_cessation_year <- 2030L
  vlm$smok_params_source <- "smoking.zip"
  expect_identical(gsub(" +", " ", format(vlm)[-1]), c(
    paste(" tables:", fixture_folder()),
    " smok/initiation.csv, smok/cessation.csv, mort/acm2.csv, smok/cpd.csv",
    " smoking from: smoking.zip",
    " strategy: MersenneTwister, seed 1 2 3 4",
    " segments: auto (-1)", " threads: 1", " cpd_format: legacy", " output_file: out.txt",
    " immediate cessation: 2030"))

  saved <- tempfile(fileext = ".rds")
  saveRDS(new(VLMInterface), saved)
  expect_match(format(readRDS(saved))[1], "engine no longer available", fixed = TRUE)
})
