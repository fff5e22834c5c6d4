# Five persons whose states are known at every age (statuses at the end of each
# year of age): A smokes 15-29 and dies at 60; B smokes from 20 and dies at 50;
# C never smokes and outlives the run; D starts and quits at 18 (a former
# smoker from 18); E dies at 22 with an initiation age of 25 recorded after death.
persons <- data.frame(
  smoking_initiation_age = c(15L, 20L, -999L, 18L, 25L),
  smoking_cessation_age = c(30L, -999L, -999L, 18L, -999L),
  age_at_death = c(60L, 50L, -999L, 70L, 22L)
)

test_that("prevalence by age follows the end-of-year convention", {
  expected <- data.frame(
    age = c(14L, 15L, 18L, 20L, 21L, 22L, 25L, 29L, 30L, 49L, 50L, 59L, 60L, 70L),
    alive = c(5L, 5L, 5L, 5L, 5L, 4L, 4L, 4L, 4L, 4L, 3L, 3L, 2L, 1L),
    never = c(5L, 4L, 3L, 2L, 2L, 1L, 1L, 1L, 1L, 1L, 1L, 1L, 1L, 1L),
    current = c(0L, 1L, 1L, 2L, 2L, 2L, 2L, 2L, 1L, 1L, 0L, 0L, 0L, 0L),
    former = c(0L, 0L, 1L, 1L, 1L, 1L, 1L, 1L, 2L, 2L, 2L, 2L, 1L, 0L)
  )
  got <- vlm_prevalence(persons, ages = expected$age)
  expect_s3_class(got, "data.frame")
  expect_identical(names(got), c("age", "alive", "never", "current", "former", "prevalence"))
  expect_identical(as.data.frame(got)[1:5], expected)
  expect_equal(got$prevalence, expected$current / expected$alive)
})

test_that("prevalence by calendar year counts the persons born by then", {
  cohorts <- transform(persons, birth_cohort = c(1950L, 1950L, 1960L, 1960L, 1960L))
  got <- vlm_prevalence(cohorts, by = "year", years = c(1949L, 1950L, 1965L, 1982L))
  expect_identical(got$year, c(1949L, 1950L, 1965L, 1982L))
  expect_equal(got$alive, c(0, 2, 5, 4))
  expect_equal(got$current, c(0, 0, 1, 1))
  expect_equal(got$former, c(0, 0, 0, 2))
  expect_identical(got$prevalence[1], NA_real_)

  # A fixed-cohort result has no birth_cohort column: the cohort is an argument.
  expect_error(vlm_prevalence(persons, by = "year"), "needs the birth cohort", fixed = TRUE)
  one <- vlm_prevalence(persons, by = "year", birth_cohort = 1950L)
  expect_identical(range(one$year), c(1950L, 2049L))
  expect_equal(one$prevalence, vlm_prevalence(persons)$prevalence)
  expect_error(vlm_prevalence(cohorts, birth_cohort = 1950L),
               "birth_cohort is a column of the results", fixed = TRUE)
  expect_error(vlm_prevalence(persons, birth_cohort = 1:2), "one value per row", fixed = TRUE)
})

# Counts by brute force: each person's status at each age from 0 to 300, kept
# where the person is of an age in `ages` in a year in `years`.
brute_prevalence <- function(res, by, ages, years, grid) {
  never <- function(a) ifelse(a == -999L, Inf, a)
  rows <- lapply(seq_len(nrow(res)), function(i) {
    age <- 0:300
    year <- res$birth_cohort[i] + age
    status <- ifelse(age >= never(res$age_at_death[i]) | year > 2200L, "gone",
              ifelse(age < never(res$smoking_initiation_age[i]), "never",
              ifelse(age < never(res$smoking_cessation_age[i]), "current", "former")))
    data.frame(age = age, year = year, status = status)
  })
  all <- do.call(rbind, rows)
  all <- all[all$status != "gone" & all$age %in% ages & all$year %in% years, ]
  at <- factor(all[[by]], levels = grid)
  counts <- lapply(c(never = "never", current = "current", former = "former"), function(s) {
    as.vector(table(at[all$status == s]))
  })
  c(list(alive = counts$never + counts$current + counts$former), counts)
}

test_that("ages limit the counts by calendar year, and years the counts by age", {
  cohorts <- transform(persons, birth_cohort = c(1950L, 1950L, 1960L, 1960L, 2150L))
  cases <- list(
    list(by = "year", ages = NULL, years = c(1955L, 1970L, 1978L, 2000L, 2180L)),
    list(by = "year", ages = 18:99, years = c(1955L, 1970L, 1978L, 2000L, 2180L)),
    list(by = "year", ages = c(20L, 25:29, 60L), years = 1965:2015),
    list(by = "year", ages = integer(), years = 1970:1971),
    list(by = "age", ages = c(15L, 18L, 20L, 30L, 50L), years = 1970:1979),
    list(by = "age", ages = 10:40, years = c(1968L, 1975L, 1990L, 2170L))
  )
  for (case in cases) {
    got <- vlm_prevalence(cohorts, by = case$by, ages = case$ages, years = case$years,
                          group = NULL)
    grid <- if (case$by == "year") case$years else case$ages
    brute <- brute_prevalence(cohorts, case$by, if (is.null(case$ages)) 0:300 else case$ages,
                              case$years, grid)
    label <- paste(case$by, paste(case$ages, collapse = " "))
    expect_identical(got[[case$by]], grid, label = label)
    for (column in names(brute)) {
      expect_equal(got[[column]], brute[[column]], label = paste(label, column))
    }
  }
  # Years by age need every birth cohort.
  expect_error(vlm_prevalence(persons, years = 1970:1980),
               "Prevalence by age within calendar years needs the birth cohort", fixed = TRUE)
  expect_error(vlm_prevalence(cohorts, by = "year", ages = 1e10),
               "ages must be whole numbers of at most", fixed = TRUE)
})

test_that("ages after the last simulated year belong to no state", {
  late <- data.frame(birth_cohort = 2100L, smoking_initiation_age = 20L,
                     smoking_cessation_age = -999L, age_at_death = -999L)
  got <- vlm_prevalence(late, ages = c(99L, 100L, 101L))
  expect_equal(got$alive, c(1, 1, 0))
  expect_identical(got$prevalence, c(1, 1, NA))
})

test_that("groups split the counts and keep their codes", {
  grouped <- transform(persons, sex = c(0L, 0L, 1L, 0L, 1L))
  got <- vlm_prevalence(grouped, ages = c(20L, 30L))
  expect_identical(names(got)[1:2], c("sex", "age"))
  expect_identical(got$sex, c(0L, 0L, 1L, 1L))
  expect_equal(got$current, c(2, 1, 0, 0))
  expect_equal(got$alive, c(3, 3, 2, 1))
  pooled <- vlm_prevalence(grouped, ages = c(20L, 30L), group = NULL)
  expect_equal(pooled$alive, c(5, 4))
  expect_error(vlm_prevalence(grouped, group = "age"), "group must name columns", fixed = TRUE)
})

test_that("a bundle supplies the constants its run left out", {
  bundle <- list(results = persons, original_config = list(),
                 repro_config = list(cohort_year = 1950L, race = 0L, sex = 1L), run_info = list())
  got <- vlm_prevalence(bundle, by = "year", years = 1965L)
  expect_identical(got$sex, 1L)
  expect_equal(got$current, 1)
  expect_error(vlm_prevalence(list(rows = 5L, info = "x")), "results must be the result data frame",
               fixed = TRUE)
})

test_that("initiation and cessation ages count the events lived", {
  init <- vlm_initiation_ages(persons, group = NULL)
  expect_identical(init$age, 15:20)
  expect_identical(init$n, c(1L, 0L, 0L, 1L, 0L, 1L))
  expect_identical(unique(init$total), 5L)
  expect_equal(init$cumulative[6], 3 / 5)

  all <- vlm_initiation_ages(persons, group = NULL, include_after_death = TRUE)
  expect_identical(range(all$age), c(15L, 25L))
  expect_equal(sum(all$proportion), 4 / 5)

  cess <- vlm_cessation_ages(persons, ages = c(18L, 30L), group = NULL)
  expect_identical(cess$n, c(1L, 1L))
  expect_identical(unique(cess$total), 3L)
  expect_equal(cess$cumulative, c(1, 2) / 3)

  # An event in the year of death counts: the engine applies the new state's risk
  # in that year.
  same_year <- data.frame(smoking_initiation_age = 30L, smoking_cessation_age = 40L,
                          age_at_death = 30L)
  expect_identical(vlm_initiation_ages(same_year)$n, 1L)
  expect_identical(nrow(vlm_cessation_ages(same_year)), 0L)
  expect_identical(vlm_prevalence(same_year, ages = 30L)$alive, 0L)
})

test_that("survival is read from the status at the starting age", {
  got <- vlm_survival(persons, from_age = 20L, ages = c(20L, 22L, 49L, 50L, 60L, 69L, 70L),
                      group = NULL)
  expect_identical(levels(got$status), c("never", "former", "current"))
  by_status <- split(got, got$status)
  expect_identical(unique(by_status$never$at_risk), 2L)
  expect_equal(by_status$never$survival, c(1, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5))
  expect_equal(by_status$former$survival, c(1, 1, 1, 1, 1, 1, 0))
  expect_equal(by_status$current$survival, c(1, 1, 1, 0.5, 0, 0, 0))
  expect_error(vlm_survival(persons, from_age = 30L, ages = 29L), "not be below from_age",
               fixed = TRUE)

  nobody <- vlm_survival(persons, from_age = 80L, ages = 80L, group = NULL)
  expect_identical(nobody$at_risk, c(1L, 0L, 0L))
  expect_identical(nobody$survival, c(1, NA, NA))
})

cpd_cases <- list(
  sparse = c("10, 20, 30", "5, 5, 5, 5", "", NA),
  legacy = c("15 (10), 16 (20), 17 (30)", "16 (5), 17 (5), 18 (5), 19 (5)", "", NA)
)
cpd_persons <- data.frame(
  smoking_initiation_age = c(15L, 16L, -999L, -999L),
  smoking_cessation_age = c(17L, -999L, -999L, -999L),
  age_at_death = c(60L, 17L, 40L, -999L)
)

test_that("both CPD encodings parse to the same ages and values", {
  for (format in names(cpd_cases)) {
    got <- vlm_parse_cpd(cpd_cases[[format]], cpd_persons$smoking_initiation_age)
    expect_identical(got, data.frame(person = c(1L, 1L, 1L, 2L, 2L, 2L, 2L),
                                     age = c(15:17, 16:19), cpd = c(10, 20, 30, 5, 5, 5, 5)),
                     label = format)
    expect_identical(vlm_parse_cpd(cpd_cases[[format]], cpd_persons$smoking_initiation_age,
                                   format = format), got)
    results <- cbind(cpd_persons, cigarettes_per_day = cpd_cases[[format]])
    expect_identical(vlm_parse_cpd(results), got)

    # Current smokers only: A's quit age and B's years from death on are left out.
    by_age <- vlm_cpd_by_age(results, ages = 14:18, group = NULL)
    expect_identical(by_age$smokers, c(0L, 1L, 2L, 0L, 0L))
    expect_equal(by_age$mean_cpd, c(NA, 10, 12.5, NA, NA))
  }
  expect_identical(nrow(vlm_parse_cpd(c("", NA))), 0L)
  expect_identical(vlm_parse_cpd("-2147483648", 12L)$cpd, -2147483648)
})

test_that("CPD texts that do not fit their encoding are refused", {
  expect_error(vlm_parse_cpd("10;12", 15L), "Cannot read \"10;12\" in the cigarettes per day text of row 1 as the sparse encoding", fixed = TRUE)
  expect_error(vlm_parse_cpd(c("", "16 (5), 17"), format = "legacy"),
               "Cannot read \"17\" in the cigarettes per day text of row 2 as the legacy encoding",
               fixed = TRUE)
  expect_error(vlm_parse_cpd("10, 10"), "The sparse encoding needs initiation_age", fixed = TRUE)
  expect_error(vlm_parse_cpd(c("", "10"), c(15L, -999L)),
               "Row 2 has cigarettes per day but no initiation age", fixed = TRUE)
  expect_error(vlm_cpd_by_age(persons), "no cigarettes_per_day column", fixed = TRUE)
})

test_that("plots draw the summaries and the overview writes a PNG", {
  pdf(NULL)
  on.exit(dev.off())
  grouped <- transform(persons, sex = c(0L, 0L, 1L, 0L, 1L))
  prevalence <- vlm_prevalence(grouped)
  expect_identical(vlm_plot_prevalence(prevalence), prevalence)
  expect_identical(vlm_plot_prevalence(grouped), prevalence)
  expect_error(vlm_plot_prevalence(prevalence, ages = 1:3), "only when x holds run results",
               fixed = TRUE)
  expect_s3_class(vlm_plot_ages(vlm_cessation_ages(grouped)), "vlm_ages")
  expect_s3_class(vlm_plot_survival(grouped, from_age = 20L), "vlm_survival")
  results <- cbind(cpd_persons, cigarettes_per_day = cpd_cases$sparse)
  expect_s3_class(vlm_plot_cpd_by_age(results), "vlm_cpd_by_age")

  png_file <- tempfile(fileext = ".png")
  drawn <- vlm_plot_overview(grouped, file = png_file, from_age = 20L, birth_cohort = 1950L)
  expect_identical(names(drawn), c("prevalence", "survival"))
  expect_identical(readBin(png_file, "raw", 4L), as.raw(c(0x89, 0x50, 0x4e, 0x47)))
})

test_that("the ggplot2 engine is used only when installed", {
  if (requireNamespace("ggplot2", quietly = TRUE)) {
    expect_s3_class(vlm_plot_prevalence(persons, engine = "ggplot2"), "ggplot")
  } else {
    expect_error(vlm_plot_prevalence(persons, engine = "ggplot2"),
                 "engine = \"ggplot2\" needs the ggplot2 package", fixed = TRUE)
    skip("ggplot2 is not installed")
  }
})

test_that("the helpers read a real fixed-cohort bundle in both CPD encodings", {
  # Tiny tables: sex 0 starts at 12, quits at 15 and dies at 25, smoking 10 a day.
  for (format in c("sparse", "legacy")) {
    vlm <- fixture_engine()
    vlm$num_threads <- 1L
    vlm$cpd_format <- format
    bundle <- vlm$runSimFromFixedValues(3L, 0L, 0L, 1950L, TRUE, NULL)
    expect_false(any(c("sex", "birth_cohort") %in% names(bundle$results)))

    by_year <- vlm_prevalence(bundle, by = "year", years = c(1961L, 1962L, 1964L, 1965L, 1975L))
    expect_identical(by_year$sex, rep(0L, 5))
    expect_identical(by_year$current, c(0L, 3L, 3L, 0L, 0L))
    expect_identical(by_year$former, c(0L, 0L, 0L, 3L, 0L))
    expect_identical(by_year$alive, c(3L, 3L, 3L, 3L, 0L))

    cpd <- vlm_cpd_by_age(bundle, ages = 11:16)
    expect_identical(cpd$smokers, c(0L, 3L, 3L, 3L, 0L, 0L), label = format)
    expect_equal(cpd$mean_cpd, c(NA, 10, 10, 10, NA, NA))
    expect_identical(unique(vlm_parse_cpd(bundle)$age), 12:15)
  }
})
