# Small summaries and a comparison for the tests of their methods and plots.

# Six persons of two sexes and cohorts: three smokers (one quits at 30, one
# starts after death), a never-smoker alive at the end, a woman who starts and
# quits at 18, a man dying at 50.
method_histories <- function() {
  data.frame(
    sex = c(0L, 0L, 1L, 1L, 1L, 0L),
    birth_cohort = c(1950L, 1950L, 1960L, 1960L, 1960L, 1960L),
    smoking_initiation_age = c(15L, 20L, -999L, 18L, 25L, 17L),
    smoking_cessation_age = c(30L, -999L, -999L, 18L, -999L, -999L),
    age_at_death = c(60L, 50L, -999L, 70L, 22L, 80L),
    cigarettes_per_day = c("10, 20", "20", "", "3", "", "30, 30")
  )
}

# Every kind of summary of `histories`, by name.
method_summaries <- function(histories = method_histories()) {
  list(
    prevalence = vlm_prevalence(histories, ages = 10:40),
    prevalence_year = vlm_prevalence(histories, by = "year", years = 1960:1990),
    initiation = vlm_initiation_ages(histories),
    cessation = vlm_cessation_ages(histories),
    survival = vlm_survival(histories, from_age = 20L, ages = 20:80),
    cpd = vlm_cpd_by_age(histories, ages = 10:40)
  )
}

# A comparison on the legacy_random tables: tripled quitting from 1965, by sex.
method_comparison <- function(group = "sex", age_groups = NULL, name = "quitting tripled") {
  base <- fixture_engine("legacy_random")
  base$num_threads <- 1L
  scenario <- vlm_scenario(base, cessation = 3, from_year = 1965, name = name)
  kind <- rep_len(1:3, 90L)
  persons <- data.frame(race = c(0L, 0L, 1L)[kind], sex = c(0L, 1L, 0L)[kind],
                        birth_cohort = rep(1950:1952, each = 30L))
  vlm_compare(base, scenario, persons, years = 1955:2035, group = group,
              age_groups = age_groups)
}

printed <- function(x, ...) utils::capture.output(print(x, ...))

# The value of `expr` with the console `width` set.
with_width <- function(width, expr) {
  old <- options(width = width)
  on.exit(options(old))
  expr
}
