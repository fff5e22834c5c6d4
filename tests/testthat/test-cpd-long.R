# vlm_cpd_long(): cigarettes per day by person and age at which the person
# smoked while alive, the same from a run's runs of constant intensity as from
# its texts, with the persons' ids and columns.

# The oracle: the sparse texts read age by age, kept where the person smokes
# alive (started, not yet quit, not yet dead, up to 2200).
smoked_alive <- function(result) {
  never <- function(a) ifelse(a == -999L, Inf, a)
  texts <- strsplit(result$cigarettes_per_day, ", ", fixed = TRUE)
  rows <- lapply(seq_along(texts), function(i) {
    values <- as.integer(texts[[i]])
    ages <- result$smoking_initiation_age[i] + seq_along(values) - 1L
    keep <- ages < never(result$smoking_cessation_age[i]) & ages < never(result$age_at_death[i]) &
      result$birth_cohort[i] + ages <= 2200L
    data.frame(id = rep(i, sum(keep)), age = ages[keep], cpd = values[keep])
  })
  do.call(rbind, rows)
}

test_that("vlm_cpd_long is the texts parsed, restricted to the years lived as a smoker", {
  runs <- list(
    fixture = list(vlm = run_engine("legacy_random"), persons = varied_persons(300)),
    default = list(vlm = new(VLMInterface),
                   persons = persons(sex = rep(0:1, 1500), birth_cohort = rep(1890:2099, length.out = 3000))))
  for (name in names(runs)) {
    vlm <- runs[[name]]$vlm
    people <- runs[[name]]$persons
    kept <- vlm_simulate(vlm, people, threads = 2, segments = 7, cpd = "runs")
    sparse <- vlm_simulate(vlm, people, threads = 3, segments = 7, cpd = "sparse")
    legacy <- vlm_simulate(vlm, people, threads = 1, segments = 7, cpd = "legacy")
    long <- vlm_cpd_long(kept)
    expect_identical(names(long), c("id", "race", "sex", "birth_cohort", "age", "cpd"))
    expected <- smoked_alive(sparse)
    expect_gt(nrow(expected), 100)
    expect_identical(long[c("id", "age", "cpd")], `rownames<-`(expected, NULL), label = name)
    expect_identical(long[c("race", "sex", "birth_cohort")],
                     as.data.frame(lapply(people, `[`, long$id)), label = name)
    expect_identical(vlm_cpd_long(sparse), long, label = name)
    expect_identical(vlm_cpd_long(legacy), long, label = name)
    # The texts list more: the age of quitting and the ages after death.
    expect_lt(nrow(long), nrow(vlm_parse_cpd(sparse)))
    # The same smoker-years as the current smokers of the prevalence, and as
    # the cigarettes per day by age.
    current <- vlm_prevalence(kept, ages = 0:99, group = NULL)$current
    expect_identical(tabulate(long$age + 1L, nbins = 100L), current, label = name)
    expect_identical(vlm_cpd_by_age(kept), vlm_cpd_by_age(sparse), label = name)
  }
})

test_that("an id column is kept, persons are numbered by row without one, a cohort has its columns", {
  vlm <- run_engine("legacy_random")
  people <- varied_persons(40)
  ids <- list(text = sprintf("person-%02d", 40:1), whole = 1001:1040,
              factor = factor(rep(c("b", "a"), 20)), double = seq(0.5, 20, by = 0.5))
  plain <- vlm_cpd_long(vlm_simulate(vlm, people, threads = 2, cpd = "runs"))
  for (kind in names(ids)) {
    given <- cbind(data.frame(id = ids[[kind]]), people)
    long <- vlm_cpd_long(vlm_simulate(vlm, given, threads = 2, cpd = "runs"))
    expect_identical(long$id, ids[[kind]][plain$id], label = kind)
    expect_identical(long[-1], plain[-1], label = kind)
  }

  # A cohort of vlm_simulate_cohort() keeps its columns; one of
  # runSimFromFixedValues() has them from the arguments, or from its bundle.
  cohort <- vlm_cpd_long(vlm_simulate_cohort(vlm, 30, birth_cohort = 1951, sex = 1,
                                             threads = 2, segments = 3))
  expect_true(nrow(cohort) > 0L)
  expect_true(all(cohort$race == 0L & cohort$sex == 1L & cohort$birth_cohort == 1951L))
  vlm$number_of_segments <- 3L
  fixed <- vlm$runSimFromFixedValues(30L, 0L, 1L, 1951L)
  expect_identical(vlm_cpd_long(fixed, race = 0, sex = 1, birth_cohort = 1951), cohort)
  unknown <- vlm_cpd_long(fixed)
  expect_true(all(is.na(unknown$sex) & is.na(unknown$birth_cohort)))
  bundle <- vlm$runSimFromFixedValues(30L, 0L, 1L, 1951L, TRUE, NULL)
  expect_identical(vlm_cpd_long(bundle), cohort)

  vlm$cpd_format <- "none"
  expect_error(vlm_cpd_long(vlm_simulate(vlm, people, threads = 1)),
               "The results have no cigarettes_per_day column", fixed = TRUE)
  expect_identical(nrow(vlm_cpd_long(vlm_simulate(vlm, people[0, ], cpd = "runs"))), 0L)
})
