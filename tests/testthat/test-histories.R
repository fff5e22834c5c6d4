# The histories of vlm_simulate() and vlm_run_future(): a data frame that
# prints with a header, summarises without averaging sentinels, writes events
# that did not happen as -999 or NA for every helper alike, and keeps its runs
# of cigarettes per day in step with the rows taken from it.

test_that("histories print a header naming persons, seed, segments and tables, then the rows", {
  vlm <- run_engine("legacy_random")
  vlm$rngstream_seed <- c(1, 2, 3, 4, 5, 6)
  people <- data.frame(id = sprintf("p%02d", 1:40), varied_persons(40))
  result <- vlm_simulate(vlm, people, threads = 2, segments = 3)
  header <- c(
    "# Smoking histories: men and women (All Races and White) born 1950-1952, 40 persons",
    paste("# RngStream seed 1 2 3 4 5 6; 3 segments; tables in", fixture_folder("legacy_random")),
    paste("# -999: never started, never quit, or alive at the end of 2200; cigarettes per day",
          "from the initiation age on (vlm_cpd_long(x) by age)"))
  out <- with_width(250L, printed(result))
  expect_identical(out[1:3], header)
  # Twenty of forty rows, the ages under short labels, long texts cut.
  narrow <- with_width(80L, printed(result))
  expect_true(all(nchar(narrow) <= 80L))
  expect_true(any(grepl("^ +age at$", narrow)))
  expect_true(any(grepl("^ +id race sex birth_cohort initiation cessation death", narrow)))
  expect_identical(sum(grepl("^ *[0-9]+ p[0-9]{2} ", narrow)), 20L)
  expect_true(any(grepl("# ... 20 more rows: print(x, n = Inf) shows all", narrow, fixed = TRUE)))
  expect_true(any(grepl("...$", narrow)))
  expect_false(any(nchar(result$cigarettes_per_day) > 24L &
                   vapply(result$cigarettes_per_day, function(t) any(grepl(t, narrow, fixed = TRUE)),
                          TRUE)))
  # Too narrow a console, or arguments for print.data.frame: the rows as a data frame prints them.
  plain <- vlm_simulate(vlm, people, threads = 2, segments = 3, cpd = "none")
  block <- function(out, body) out[seq_along(body) + match(body[1], out) - 1L]
  body <- utils::capture.output(print(as.data.frame(plain)[1:3, ], right = FALSE))
  expect_identical(block(printed(plain, n = 3, right = FALSE), body), body)
  body <- with_width(40L, utils::capture.output(print(as.data.frame(plain)[1:3, ])))
  expect_identical(block(with_width(40L, printed(plain, n = 3)), body), body)
  utils::capture.output(expect_invisible(print(result)))

  # The header of other runs: a cohort on the default tables, NA for what did
  # not happen, a run on future workers, a scenario.
  local_params_cache()
  local_plan(future::sequential)
  default <- new(VLMInterface)
  cases <- list(
    list(vlm_simulate_cohort(default, 5, birth_cohort = 1960, sex = 1, threads = 1,
                             missing = "NA", cpd = "runs"),
         c("# Smoking histories: women born 1960, 5 persons",
           paste("# RngStream seed 12345 12345 12345 12345 12345 12345; 1 segment; package",
                 "default tables (extdata/2018)"),
           paste("# NA: never started, never quit, or alive at the end of 2200; cigarettes per",
                 "day: vlm_cpd_runs(x), or by age vlm_cpd_long(x)"))),
    list(vlm_run_future(run_engine("legacy_random", "none"), persons(sex = 0:1, birth_cohort = 1951),
                        segments = 2),
         c("# Smoking histories: men and women born 1951, 2 persons",
           paste("# RngStream seed 12345 12345 12345 12345 12345 12345; 2 segments; tables in",
                 fixture_folder("legacy_random")),
           paste("# -999: never started, never quit, or alive at the end of 2200; no cigarettes",
                 "per day"))),
    list(vlm_simulate(vlm_scenario(run_engine("legacy_random"), cessation = 2, name = "quit"),
                      varied_persons(3), cpd = "none"),
         c(paste("# Smoking histories: men and women (All Races and White) born 1950-1952, 3",
                 "persons, scenario \"quit\""),
           "# RngStream seed 12345 12345 12345 12345 12345 12345; 1 segment; tables of scenario \"quit\"")))
  for (case in cases) {
    expect_identical(with_width(250L, printed(case[[1]]))[seq_along(case[[2]])], case[[2]])
  }
})

test_that("summary() counts never-smokers and persons alive at the end, never averaging -999", {
  # Sex 0: three smokers (one quits at 30), all dead. Sex 1: a never-smoker
  # alive at the end, one who starts and quits at 18, one who starts after death.
  histories <- structure(method_histories(), class = c("vlm_histories", "data.frame"))
  expected <- data.frame(sex = 0:1, persons = c(3L, 3L), never_smoked = c(0L, 2L),
                         smoked = c(3L, 1L), quit = c(1L, 1L), died = c(3L, 2L),
                         alive_at_end = c(0L, 1L), mean_initiation_age = c(52 / 3, 18),
                         mean_cessation_age = c(30, 18), mean_age_at_death = c(190 / 3, 46))
  for (missing in c("-999", "NA")) {
    x <- histories
    if (missing == "NA") x <- Velmora:::.vlm_missing_as_na(x)
    s <- summary(x)
    expect_s3_class(s, "vlm_summary")
    expect_equal(as.data.frame(s), expected, ignore_attr = TRUE, label = missing)
  }
  expect_identical(printed(summary(histories))[1],
                   "# Summary of smoking histories: men and women born 1950-1960, 6 persons")
  expect_error(summary(histories, n = 1), "takes no further arguments", fixed = TRUE)
  # A group without the event has no mean age, not a mean of sentinels.
  never <- histories[histories$smoking_initiation_age == -999L, ]
  expect_identical(summary(never)$mean_initiation_age, NA_real_)
})

test_that("missing = \"NA\" writes NA for events that did not happen; every helper reads both", {
  vlm <- run_engine("legacy_random")
  people <- varied_persons(120)
  coded <- vlm_simulate(vlm, people, threads = 2, segments = 4, cpd = "runs")
  missing <- vlm_simulate(vlm, people, threads = 3, segments = 4, cpd = "runs", missing = "NA")
  for (col in history_columns) {
    expect_identical(is.na(missing[[col]]), coded[[col]] == -999L, label = col)
    expect_identical(missing[[col]][!is.na(missing[[col]])], coded[[col]][coded[[col]] != -999L])
  }
  expect_true(anyNA(missing$smoking_initiation_age) && anyNA(missing$smoking_cessation_age))
  expect_identical(attr(missing, "missing"), "NA")
  helpers <- list(
    prevalence = function(x) vlm_prevalence(x),
    by_year = function(x) vlm_prevalence(x, by = "year", years = 1990:2010, ages = 18:99),
    initiation = function(x) vlm_initiation_ages(x),
    cessation = function(x) vlm_cessation_ages(x),
    survival = function(x) vlm_survival(x, from_age = 30),
    cpd = function(x) vlm_cpd_by_age(x),
    long = function(x) vlm_cpd_long(x),
    summary = function(x) as.data.frame(summary(x)))
  for (name in names(helpers)) {
    expect_identical(helpers[[name]](missing), helpers[[name]](coded), label = name)
    # A plain data frame with NA reads the same.
    plain <- as.data.frame(missing)
    if (!name %in% c("long", "cpd", "summary")) {
      expect_identical(helpers[[name]](plain), helpers[[name]](as.data.frame(coded)),
                       label = paste(name, "plain"))
    }
  }
  expect_error(vlm_simulate(vlm, people, missing = NA),
               "missing must be \"-999\" (the engine's code for an event that did not happen) or \"NA\"",
               fixed = TRUE)
})

test_that("rows taken keep their runs of cigarettes per day; without an age column, a plain frame", {
  vlm <- run_engine("legacy_random")
  result <- vlm_simulate(vlm, data.frame(id = 101:150, varied_persons(50)), threads = 2,
                         cpd = "runs")
  runs <- vlm_cpd_runs(result)
  smokers <- unique(runs$person)
  rows <- c(smokers[3], 1L, smokers[3], smokers[1])
  taken <- result[rows, ]
  expect_s3_class(taken, "vlm_histories")
  expect_identical(attr(taken, "persons"), 4L)
  expected <- do.call(rbind, lapply(seq_along(rows), function(k) {
    mine <- runs[runs$person == rows[k], ]
    mine$person <- rep(k, nrow(mine))
    mine
  }))
  rownames(expected) <- NULL
  expect_identical(vlm_cpd_runs(taken), expected)
  long <- vlm_cpd_long(result)
  expect_identical(vlm_cpd_long(taken)$id, unlist(lapply(rows, function(r) long$id[long$id == 100L + r])))
  # Logical and negative indices, and rows by name.
  expect_identical(vlm_cpd_runs(result[result$sex == 1L, ]),
                   vlm_cpd_runs(result[which(result$sex == 1L), ]))
  expect_identical(vlm_cpd_runs(result[-(1:49), ]), vlm_cpd_runs(result[50, ]))
  expect_identical(vlm_cpd_runs(result["7", ]), vlm_cpd_runs(result[7, ]))
  # Columns: histories while the ages are there, else a plain data frame.
  expect_s3_class(result[, c("id", history_columns)], "vlm_histories")
  for (plain in list(result[, c("id", "sex")], result["id"], as.data.frame(result))) {
    expect_identical(class(plain), "data.frame")
    expect_identical(setdiff(names(attributes(plain)), c("names", "row.names", "class")),
                     character())
  }
  expect_identical(result$age_at_death[3], as.data.frame(result)$age_at_death[3])
  columns <- as.list(as.data.frame(result))
  if (requireNamespace("data.table", quietly = TRUE)) {
    expect_identical(lapply(data.table::as.data.table(result), identity), columns)
  }
  if (requireNamespace("tibble", quietly = TRUE)) {
    expect_identical(lapply(tibble::as_tibble(result), identity), columns)
  }
  expect_error(vlm_run_record(taken), "a record is made of the whole result of a run",
               fixed = TRUE)
  # Stacked histories keep their runs, numbered on; with another table, a plain frame.
  other <- vlm_simulate(vlm, data.frame(id = 201:230, varied_persons(30)), threads = 2,
                        cpd = "runs")
  stacked <- rbind(result, other)
  expect_s3_class(stacked, "vlm_histories")
  expect_identical(vlm_cpd_long(stacked), rbind(vlm_cpd_long(result), vlm_cpd_long(other)))
  expect_identical(class(rbind(result, as.data.frame(other))), "data.frame")
  without_ages <- result
  without_ages$age_at_death <- NULL
  expect_identical(printed(without_ages), printed(as.data.frame(without_ages)))
})

test_that("histories of runs on future workers know the person values their run left out", {
  local_plan(future::sequential)
  vlm <- run_engine("legacy_random", "legacy")
  result <- vlm_run_future(vlm, persons(race = 1L, sex = rep(0L, 9), birth_cohort = 1952L),
                           segments = 3)
  expect_s3_class(result, "vlm_histories")
  expect_identical(attr(result, "constants"), list(race = 1L, sex = 0L, birth_cohort = 1952L))
  expect_identical(printed(vlm_prevalence(result))[1],
                   "# Smoking prevalence by age: men (White) born 1952, 9 persons")
  long <- vlm_cpd_long(result)
  expect_true(all(long$race == 1L & long$sex == 0L & long$birth_cohort == 1952L))
  fixed <- vlm_run_future_fixed(vlm, 6, 1, 0, 1951, segments = 2)
  expect_identical(attr(fixed, "constants"), list(race = 1L, sex = 0L, birth_cohort = 1951L))
  # Summaries of histories take the histories alone, as bundles do.
  expect_identical(vlm_prevalence(result, by = "year", years = 1990:1995)$year,
                   rep(1990:1995, 1))
})
