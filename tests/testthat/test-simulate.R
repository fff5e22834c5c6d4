# vlm_simulate(): the histories of runSimFromDataFrame with the same segments on
# any number of threads, the runs of constant intensity, the result's columns
# and attributes, quiet notes and the checks at the door.

test_that("threads never change the histories: those of runSimFromDataFrame with the segments", {
  people <- varied_persons(103)
  # Segments of unequal sizes (where the substream rules part), one per person.
  cases <- expand.grid(segments = c(1L, 7L, 103L), cpd = c("none", "sparse", "legacy"),
                       stringsAsFactors = FALSE)
  for (i in seq_len(nrow(cases))) {
    vlm <- run_engine("legacy_random", cases$cpd[i])
    vlm$number_of_segments <- cases$segments[i]
    expected <- vlm$runSimFromDataFrame(people)
    for (threads in c(1L, 2L, 3L, 8L)) {
      result <- vlm_simulate(vlm, people, threads = threads, segments = cases$segments[i])
      label <- sprintf("%d segments, %s, %d threads", cases$segments[i], cases$cpd[i], threads)
      expect_identical(as.list(result)[names(expected)], as.list(expected)[names(expected)],
                       label = label)
    }
  }
})

test_that("a fixed cohort and a file run give the same histories on threads", {
  vlm <- run_engine("legacy_random", "legacy")
  vlm$immediate_cessation_year <- 1960L
  vlm$number_of_segments <- 4L
  fixed <- vlm$runSimFromFixedValues(40L, 1L, 0L, 1952L)
  cohort <- persons(race = rep(1L, 40), sex = 0L, birth_cohort = 1952L)
  for (threads in c(1L, 3L, 8L)) {
    result <- vlm_simulate(vlm, cohort, threads = threads, segments = 4)
    expect_identical(as.list(result)[names(fixed)], as.list(fixed), label = threads)
  }
  # A file run numbers its segments' substreams by segment; with segments of
  # one size that is the in-memory rule too.
  output <- tempfile(fileext = ".txt")
  on.exit(unlink(output), add = TRUE)
  vlm$cpd_format <- "none"
  people <- varied_persons(40)
  quiet(vlm$runSimFromDataFrame(people, output))
  written <- data_lines(output)
  for (threads in c(1L, 2L, 8L)) {
    result <- vlm_simulate(vlm, people, threads = threads, segments = 4)
    expect_identical(as.list(result)[names(written)], as.list(written), label = threads)
  }
})

test_that("the runs of constant intensity are the sparse texts up to the age at death", {
  vlm <- run_engine("legacy_random")
  people <- varied_persons(300)
  sparse <- vlm_simulate(vlm, people, threads = 2, segments = 5, cpd = "sparse")
  result <- vlm_simulate(vlm, people, threads = 3, segments = 5, cpd = "runs")
  expect_identical(as.data.frame(result[history_columns]),
                   as.data.frame(sparse[history_columns]))
  expect_false("cigarettes_per_day" %in% names(result))
  runs <- vlm_cpd_runs(result)
  expect_identical(names(runs), c("person", "from_age", "to_age", "cpd"))
  expect_true(all(vapply(runs, is.integer, TRUE)))
  expect_false(is.unsorted(runs$person))
  smokers <- which(result$smoking_initiation_age != -999)
  expect_gt(length(smokers), 20)
  for (i in seq_len(nrow(result))) {
    mine <- runs[runs$person == i, ]
    values <- as.integer(strsplit(sparse$cigarettes_per_day[i], ", ", fixed = TRUE)[[1]])
    death <- result$age_at_death[i]
    start <- result$smoking_initiation_age[i]
    if (length(values) > 0L && death != -999) {
      values <- values[seq_len(max(0L, min(length(values), death - start + 1L)))]
    }
    expect_identical(rep(mine$cpd, mine$to_age - mine$from_age + 1L), values, label = i)
    if (nrow(mine) > 0L) {
      expect_identical(mine$from_age[1], start, label = i)
      expect_identical(mine$from_age[-1], mine$to_age[-nrow(mine)] + 1L, label = i)
      expect_true(all(diff(mine$cpd) != 0L), label = i)
    }
  }
  expect_identical(vlm_cpd_runs(vlm_simulate(vlm, people, threads = 8, segments = 5,
                                             cpd = "runs")), runs)
  expect_error(vlm_cpd_runs(sparse), "what vlm_simulate(..., cpd = \"runs\") returned",
               fixed = TRUE)
})

test_that("without a segment count the persons alone set it, on any thread count", {
  vlm <- run_engine("legacy_random", "none")
  people <- varied_persons(20000)  # three segments of at most 8192
  results <- lapply(c(1L, 2L, 5L, 8L), function(threads) vlm_simulate(vlm, people, threads))
  for (result in results[-1]) expect_identical(result, results[[1]])
  expect_identical(attr(results[[1]], "segments"), 3L)
  vlm$number_of_segments <- 3L
  expected <- vlm$runSimFromDataFrame(people)
  expect_identical(as.list(results[[1]])[names(expected)], as.list(expected))
  # Mersenne Twister streams run as one segment.
  suppressMessages(vlm$rng_strategy <- "MersenneTwister")
  expect_identical(attr(vlm_simulate(vlm, people[1:10, ], threads = 4), "segments"), 1L)
})

test_that("the result keeps every column of the persons, records the run and is quiet", {
  vlm <- run_engine("legacy_random", "sparse")
  vlm$rngstream_seed <- c(1, 2, 3, 4, 5, 6)
  people <- data.frame(id = c("a", "b", "c", "d"), race = 0L, sex = c(0L, 1L, 0L, 1L),
                       weight = c(1.5, 2, 2.5, 3), birth_cohort = 1950L)
  expect_silent(result <- vlm_simulate(vlm, people, threads = 2))
  expect_s3_class(result, c("vlm_histories", "data.frame"), exact = TRUE)
  expect_identical(names(result), c(names(people), history_columns, "cigarettes_per_day"))
  expect_identical(as.list(result)[names(people)], as.list(people))
  expect_identical(attr(result, "persons"), 4L)
  expect_identical(attr(result, "segments"), 1L)
  expect_identical(attr(result, "seed"), c(1, 2, 3, 4, 5, 6))
  expect_identical(attr(result, "rng_strategy"), "RngStream")
  expect_identical(attr(result, "cpd"), "sparse")
  expect_identical(unname(attr(result, "tables")),
                   file.path(vlm$input_data_folder, c(vlm$initiation_filename,
                   vlm$cessation_filename, vlm$mortality_filename, vlm$cpd_filename)))
  # A list of columns is taken as a data frame; the object is left as it was.
  expect_identical(vlm_simulate(vlm, as.list(people), threads = 1), result)
  expect_error(vlm$getReproConfig(), "No completed simulation", fixed = TRUE)

  # The notes of the run are messages, never standard output.
  noted <- fixture_engine("tiny")
  noted$input_data_folder <- extra_cpd_cohort_tables()
  expect_output(expect_message(vlm_simulate(noted, persons(), threads = 2),
                               "[INFO] CPD file: 44 rows loaded, 2 rows skipped", fixed = TRUE), NA)
})

test_that("a refused person is named by row and column, with what the tables hold", {
  vlm <- run_engine("legacy_random")  # races 0 and 1, years of birth 1950 to 1952
  good <- varied_persons(12)
  expected <- c(
    paste("persons must have the columns race, sex and birth_cohort; it has no sex",
          "(its columns: race, birth_cohort, note)"),
    "persons$sex is 2 in row 12: sex must be 0 (Male) or 1 (Female)",
    "persons$birth_cohort is 2101 in row 12: the tables hold years of birth 1950 to 1952",
    "persons$race is missing (NA) in row 12",
    "persons$race is 2 in row 12: the tables hold races 0 to 1",
    "persons$birth_cohort is 1949 in row 12: the tables hold years of birth 1950 to 1952",
    paste("persons has race 1 (White) with sex 1 (Female) in row 12, a combination the",
          "engine does not simulate"))
  frames <- bad_person_frames(good)
  for (k in seq_along(frames)) {
    # The engine refuses each of them (with its own message, rows from 0).
    expect_error(vlm$runSimFromDataFrame(frames[[k]]))
    for (threads in c(1L, 3L)) {
      expect_error(vlm_simulate(vlm, frames[[k]], threads = threads), expected[k],
                   fixed = TRUE, class = "vlm_person_error")
    }
  }
  # Values of a kind the engine does not take, and the engine's order of
  # checks: every sex before any birth cohort.
  edited <- function(edit) {
    p <- good
    edit(p)
  }
  kinds <- list(
    list(edited(function(p) { p$sex[3] <- 0.5; p }),
         "persons$sex must hold whole numbers: row 3 holds 0.5"),
    list(edited(function(p) { p$sex <- factor(p$sex); p }),
         "persons$sex must hold whole numbers, not a factor: row 1 holds \"0\""),
    list(edited(function(p) { p$race <- p$race == 1; p }),
         "persons$race must hold whole numbers, not logical values: row 1 holds FALSE"),
    list(edited(function(p) { p$birth_cohort[4] <- 1e12; p }),
         "persons$birth_cohort is 1000000000000 in row 4: the tables hold years of birth"),
    list(edited(function(p) { p$birth_cohort[2] <- 1700; p$sex[8] <- 3; p }),
         "persons$sex is 3 in row 8"))
  for (case in kinds) {
    expect_error(vlm_simulate(vlm, case[[1]]), case[[2]], fixed = TRUE)
  }
  # A cohort is named without rows.
  cohorts <- list(
    list(list(birth_cohort = 1949), "birth_cohort is 1949: the tables hold years of birth 1950 to 1952"),
    list(list(birth_cohort = 1950, race = 2), "race is 2: the tables hold races 0 to 1"),
    list(list(birth_cohort = 1950, race = 1, sex = 1),
         "race 1 (White) with sex 1 (Female) is a combination the engine does not simulate"),
    list(list(birth_cohort = 1950.5), "birth_cohort must be one whole number"),
    list(list(birth_cohort = 1950, n = 0), "n must be one whole number from 1 to 2147483647"))
  for (case in cohorts) {
    request <- utils::modifyList(list(vlm = vlm, n = 10), case[[1]])
    expect_error(do.call(vlm_simulate_cohort, request), case[[2]], fixed = TRUE)
  }
  cases <- list(
    list(quote(vlm_simulate(list(), good)), "vlm must be a VLMInterface"),
    list(quote(vlm_simulate(vlm, good, threads = 0)), "threads must be one whole number"),
    list(quote(vlm_simulate(vlm, good, threads = 1.5)), "threads must be one whole number"),
    list(quote(vlm_simulate(vlm, good, segments = 0)), "segments must be one whole number"),
    list(quote(vlm_simulate(vlm, good, segments = NA)), "segments must be one whole number"),
    list(quote(vlm_simulate(vlm, good, cpd = "dense")), "cpd must be NULL or one of"),
    list(quote(vlm_simulate(vlm, cbind(good, age_at_death = 1L))),
         "persons already has columns named age_at_death")
  )
  for (case in cases) {
    expect_error(eval(case[[1]]), case[[2]], fixed = TRUE, label = deparse(case[[1]]))
  }
  vlm$output_file <- tempfile()
  expect_error(vlm_simulate(vlm, good), "set vlm$output_file to \"\" first", fixed = TRUE)
  vlm$output_file <- ""

  # Mersenne Twister streams cannot be split; a seed the engine refuses fails
  # the run's segment, on threads as on one.
  suppressMessages(vlm$rng_strategy <- "MersenneTwister")
  expect_error(vlm_simulate(vlm, good, segments = 2),
               "MersenneTwister is restricted to 1 segment", fixed = TRUE)
  vlm$mt_seeds <- c(1, 2, -3, 4)
  for (threads in c(1L, 4L)) {
    expect_error(vlm_simulate(vlm, good, threads = threads),
                 "Invalid MersenneTwister seed (must be finite and non-negative).", fixed = TRUE)
  }
})
