# Runs whose segments go to future workers: the histories of the one-machine
# run with the same segment count, summaries that add across segments, the
# checks before dispatch, failures, progress and the run bundle.

error_message <- function(expr) {
  tryCatch({
    expr
    NA_character_
  }, error = conditionMessage)
}

test_that("segments on workers give the one-machine histories for any count and cpd format", {
  local_plan(future::sequential)
  n <- 24L
  people <- varied_persons(n)
  # 5 does not divide 24; 24 gives one-row segments; 30 leaves segments empty.
  cases <- expand.grid(segments = c(1L, 5L, 24L, 30L), format = c("none", "sparse", "legacy"),
                       stringsAsFactors = FALSE)
  for (i in seq_len(nrow(cases))) {
    vlm <- run_engine("legacy_random", cases$format[i])
    S <- cases$segments[i]
    expect_identical(as.data.frame(vlm_run_future(vlm, people, segments = S)),
                     one_machine(vlm, S)$runSimFromDataFrame(people),
                     label = sprintf("%d segments, %s", S, cases$format[i]))
  }
  # Constancy is judged over the whole run: race is constant within each of
  # two segments but not over the run, so the result keeps it; a run of
  # constant columns leaves them all out.
  frames <- list(halves = persons(race = rep(0:1, each = n / 2)),
                 constant = persons(race = rep(1L, n), sex = 0L, birth_cohort = 1951L))
  for (frame in names(frames)) {
    for (format in c("none", "legacy")) {
      vlm <- run_engine("legacy_random", format)
      expect_identical(as.data.frame(vlm_run_future(vlm, frames[[frame]], segments = 2)),
                       one_machine(vlm, 2L)$runSimFromDataFrame(frames[[frame]]),
                       label = paste(frame, format))
    }
  }
  # A run without persons, and persons given as a list.
  vlm <- run_engine("legacy_random")
  expect_identical(as.data.frame(vlm_run_future(vlm, persons()[0, ], segments = 3)),
                   one_machine(vlm, 3L)$runSimFromDataFrame(persons()[0, ]))
  expect_identical(as.data.frame(vlm_run_future(vlm, as.list(people), segments = 5)),
                   one_machine(vlm, 5L)$runSimFromDataFrame(people))
})

test_that("a non-default seed moves every segment's streams as on one machine", {
  local_plan(future::sequential)
  vlm <- run_engine("legacy_random", "legacy")
  vlm$rngstream_seed <- c(4294967000, 17, 2^31, 99, 4294944000, 3)
  people <- varied_persons(40)
  for (S in c(3L, 7L, 40L)) {
    expect_identical(as.data.frame(vlm_run_future(vlm, people, segments = S)),
                     one_machine(vlm, S)$runSimFromDataFrame(people), label = S)
  }
  default <- run_engine("legacy_random", "legacy")
  expect_false(identical(vlm_run_future(vlm, people, segments = 3),
                         vlm_run_future(default, people, segments = 3)))
})

test_that("a fixed cohort on workers equals runSimFromFixedValues", {
  local_plan(future::sequential)
  for (format in c("none", "sparse", "legacy")) {
    vlm <- run_engine("legacy_random", format)
    vlm$immediate_cessation_year <- 1960L
    for (S in c(1L, 4L, 30L)) {
      expect_identical(as.data.frame(vlm_run_future_fixed(vlm, 30, 0, 1, 1952, segments = S)),
                       one_machine(vlm, S)$runSimFromFixedValues(30L, 0L, 1L, 1952L),
                       label = sprintf("%s, %d segments", format, S))
    }
  }
})

test_that("multisession workers and the batchtools path give the one-machine histories", {
  vlm <- run_engine("legacy_random", "sparse")
  vlm$rngstream_seed <- c(11, 22, 33, 44, 55, 66)
  people <- varied_persons(50)
  expected <- one_machine(vlm, 7L)$runSimFromDataFrame(people)
  expected_fixed <- one_machine(vlm, 3L)$runSimFromFixedValues(20L, 1L, 0L, 1950L)

  local_plan(future::multisession, workers = 2)
  expect_identical(as.data.frame(vlm_run_future(vlm, people, segments = 7)), expected)
  expect_identical(as.data.frame(vlm_run_future_fixed(vlm, 20, 1, 0, 1950, segments = 3)), expected_fixed)

  skip_if_not_installed("future.batchtools")
  old <- options(future.cache.path = file.path(tempfile("vlm-batchtools-"), ".future"))
  on.exit(options(old), add = TRUE)
  # A batchtools job is a new R that finds the package through R_LIBS, read
  # against its working folder, which testthat has moved: a relative entry
  # (R_LIBS=.rlib) would miss. This session's library paths are absolute.
  old_libs <- Sys.getenv("R_LIBS", unset = NA)
  Sys.setenv(R_LIBS = paste(.libPaths(), collapse = .Platform$path.sep))
  on.exit(if (is.na(old_libs)) Sys.unsetenv("R_LIBS") else Sys.setenv(R_LIBS = old_libs),
          add = TRUE)
  local_plan(future.batchtools::batchtools_local)
  expect_identical(as.data.frame(vlm_run_future(vlm, people, segments = 7)), expected)
})

test_that("texts made on the caller and CPD runs are those of one machine under every plan", {
  vlm <- run_engine("legacy_random", "none")
  vlm$rngstream_seed <- c(3, 1, 4, 1, 5, 9)
  people <- cbind(varied_persons(60), id = sprintf("p%02d", 1:60))
  fixed <- persons(race = rep(1L, 20), sex = 0L, birth_cohort = 1951L)
  expected <- list(
    sparse = one_machine(run_engine("legacy_random", "sparse"), 7L),
    legacy = one_machine(run_engine("legacy_random", "legacy"), 7L)
  )
  for (format in names(expected)) expected[[format]]$rngstream_seed <- vlm$rngstream_seed
  plans <- list(sequential = list(future::sequential),
                multisession = list(future::multisession, workers = 2),
                multicore = list(future::multicore, workers = 3))
  for (name in names(plans)) {
    do.call(local_plan, plans[[name]])
    for (format in names(expected)) {
      expect_identical(as.data.frame(vlm_run_future(vlm, people, segments = 7, cpd = format)),
                       expected[[format]]$runSimFromDataFrame(people),
                       label = paste(name, format))
    }
    # Runs: the histories of the one-machine run, with the runs vlm_simulate() gives.
    runs <- vlm_run_future(vlm, people, segments = 7, cpd = "runs")
    expect_identical(as.data.frame(runs), one_machine(vlm, 7L)$runSimFromDataFrame(people),
                     label = name)
    expect_identical(vlm_cpd_runs(runs),
                     vlm_cpd_runs(vlm_simulate(vlm, people, threads = 1, segments = 7,
                                               cpd = "runs")), label = name)
    expect_gt(nrow(vlm_cpd_runs(runs)), 30)
    cohort <- vlm_run_future_fixed(vlm, 20, 1, 0, 1951, segments = 3, cpd = "runs")
    expect_identical(as.data.frame(cohort),
                     one_machine(vlm, 3L)$runSimFromFixedValues(20L, 1L, 0L, 1951L), label = name)
    expect_identical(vlm_cpd_runs(cohort),
                     vlm_cpd_runs(vlm_simulate(vlm, fixed, threads = 1, segments = 3,
                                               cpd = "runs")), label = name)
  }
  expect_error(vlm_run_future(vlm, people, cpd = "Sparse"),
               "cpd must be NULL or one of \"none\", \"sparse\", \"legacy\", \"runs\"",
               fixed = TRUE)
  expect_error(vlm_run_future(vlm, people, cpd = "runs", summarise = nrow),
               "cpd = \"runs\" gives the runs beside the histories, which summarise does not see",
               fixed = TRUE)
})

test_that("each job runs on the cores its worker may use, and the histories do not change", {
  vlm <- run_engine("legacy_random", "sparse")
  people <- varied_persons(80)
  expected <- one_machine(vlm, 9L)$runSimFromDataFrame(people)
  threads_of <- function() {
    bundle <- vlm_run_future(vlm, people, segments = 9, attach_run_info = TRUE)
    expect_identical(bundle$results, expected)
    bundle$run_info$threads
  }
  # A sequential plan runs in this process, on what it may use.
  local_plan(future::sequential)
  for (cores in c(1L, 3L)) {
    old <- options(mc.cores = cores)
    expect_identical(threads_of(), cores)
    options(old)
  }
  # A multisession or multicore worker is given one core.
  local_plan(future::multisession, workers = 2)
  expect_identical(threads_of(), c(1L, 1L))
  local_plan(future::multicore, workers = 3)
  expect_identical(threads_of(), c(1L, 1L, 1L))
})

test_that("chunks of segments give the one-machine histories however the segments fall", {
  # Three workers make three chunks: segments of both sizes in one chunk, a
  # chunk that starts after the longer segments, chunks of one segment.
  local_plan(future::multicore, workers = 3)
  vlm <- run_engine("legacy_random", "legacy")
  vlm$rngstream_seed <- c(7, 8, 9, 10, 11, 12)
  cases <- data.frame(n = c(50, 10, 24, 5, 2), segments = c(7, 4, 5, 9, 2))
  for (i in seq_len(nrow(cases))) {
    people <- varied_persons(cases$n[i])
    S <- cases$segments[i]
    expect_identical(as.data.frame(vlm_run_future(vlm, people, segments = S)),
                     one_machine(vlm, S)$runSimFromDataFrame(people),
                     label = sprintf("%d persons, %d segments", cases$n[i], S))
  }
  expect_identical(as.data.frame(vlm_run_future_fixed(vlm, 10, 1, 0, 1951, segments = 4)),
                   one_machine(vlm, 4L)$runSimFromFixedValues(10L, 1L, 0L, 1951L))
  counted <- vlm_run_future(vlm, varied_persons(10), segments = 4, summarise = nrow,
                            combine = function(values) unlist(values))
  expect_identical(counted, c(3L, 3L, 2L, 2L))
})

test_that("without a segment count the persons set it, whatever the plan, and the engine is left alone", {
  vlm <- run_engine("legacy_random", "none")
  people <- varied_persons(10)
  local_plan(future::sequential)
  expect_message(result <- vlm_run_future(vlm, people), paste(
    "segments: 1 (one for every 8192 persons or fewer);",
    "vlm$number_of_segments <- 1 gives the same histories on one machine"), fixed = TRUE)
  expect_identical(as.data.frame(result), one_machine(vlm, 1L)$runSimFromDataFrame(people))
  # Two segments for 9000 persons, on one worker or three.
  many <- varied_persons(9000)
  expected <- one_machine(vlm, 2L)$runSimFromDataFrame(many)
  expect_message(result <- vlm_run_future(vlm, many), "^segments: 2 ")
  expect_identical(as.data.frame(result), expected)
  local_plan(future::multicore, workers = 3)
  expect_identical(as.data.frame(suppressMessages(vlm_run_future(vlm, many))), expected)
  local_plan(future::sequential)
  # The engine's own setting is used as it is, and nothing about it changes.
  vlm$number_of_segments <- 6L
  expect_silent(result <- vlm_run_future(vlm, people))
  expect_identical(as.data.frame(result), one_machine(vlm, 6L)$runSimFromDataFrame(people))
  expect_identical(vlm$number_of_segments, 6L)
  expect_error(vlm$getReproConfig(), "No completed simulation", fixed = TRUE)
})

test_that("summarise and combine give what summarising the whole result gives", {
  local_plan(future::sequential)
  vlm <- run_engine("legacy_random")
  people <- varied_persons(60)
  whole <- one_machine(vlm, 7L)$runSimFromDataFrame(people)
  cases <- list(
    list(by = "age", ages = c(5, 10, 20, 30, 45)),
    list(by = "age", group = NULL),
    list(by = "year", years = 1950:2010, group = c("race", "sex"))
  )
  for (case in cases) {
    pair <- do.call(vlm_prevalence_pair, case)
    expect_identical(
      vlm_run_future(vlm, people, segments = 7, summarise = pair$summarise,
                     combine = pair$combine),
      do.call(vlm_prevalence, c(list(whole), case)), label = paste(case, collapse = " ")
    )
  }
  # The whole-run columns reach every segment: birth_cohort is constant over
  # this run and is given as for the whole result.
  cohort <- persons(race = rep(0:1, 15), sex = 0L, birth_cohort = 1951L)
  pair <- vlm_prevalence_pair(by = "year", years = 1951:2000, group = "race", birth_cohort = 1951)
  expect_identical(
    vlm_run_future(vlm, cohort, segments = 4, summarise = pair$summarise, combine = pair$combine),
    vlm_prevalence(one_machine(vlm, 4L)$runSimFromDataFrame(cohort), by = "year",
                   years = 1951:2000, group = "race", birth_cohort = 1951)
  )

  # Default combine: data frames are stacked, numeric arrays added.
  stacked <- vlm_run_future(vlm, people, segments = 7, summarise = function(r) r)
  expect_identical(stacked, whole)
  counts <- vlm_run_future(vlm, people, segments = 7,
                           summarise = function(r) table(factor(r$race, levels = 0:1)))
  expect_equal(as.vector(counts), as.vector(table(whole$race)))
  expect_identical(vlm_run_future(vlm, people, segments = 7, summarise = nrow), 60L)
  expect_identical(
    vlm_run_future(vlm, people, segments = 7, summarise = function(r) max(r$age_at_death),
                   combine = function(values) max(unlist(values))),
    max(whole$age_at_death)
  )
  expect_error(vlm_run_future(vlm, people, segments = 2, summarise = function(r) list(nrow(r))),
               "neither data frames nor numeric arrays of one shape; give combine", fixed = TRUE)
  expect_error(vlm_prevalence_pair(by = "year"), "give years", fixed = TRUE)
  expect_error(vlm_prevalence_pair(ages = c(1, 1)), "each age may be given once", fixed = TRUE)
})

test_that("the default combine adds values by their names, or refuses them", {
  local_plan(future::sequential)
  vlm <- run_engine("legacy_random")
  # Sorted by sex: the first segment holds only men, the second only women.
  sorted <- persons(race = 0L, sex = rep(0:1, each = 30), birth_cohort = 1950L)
  whole <- one_machine(vlm, 2L)$runSimFromDataFrame(sorted)
  run <- function(summarise) vlm_run_future(vlm, sorted, segments = 2, summarise = summarise)
  expect_identical(run(function(r) table(r$sex)), table(whole$sex))
  expect_identical(run(function(r) table(sex = r$sex, dead = r$age_at_death != -999L)),
                   table(sex = whole$sex, dead = whole$age_at_death != -999L))
  named <- run(function(r) c(persons = nrow(r), setNames(sum(r$sex), paste0("sex", r$sex[1]))))
  expect_identical(named, c(persons = 60L, sex0 = 0L, sex1 = 30L))
  refused <- list(
    list(summarise = function(r) if (r$sex[1] == 0L) c(a = 1) else 1,
         message = "cannot be added by name"),
    list(summarise = function(r) table(r$sex, dnn = if (r$sex[1] == 0L) "sex" else "race"),
         message = "cannot be added by name"),
    list(summarise = function(r) if (r$sex[1] == 0L) 1:2 else 1:3,
         message = "neither data frames nor numeric arrays of one shape")
  )
  for (case in refused) {
    expect_error(run(case$summarise), case$message, fixed = TRUE)
  }
})

test_that("Mersenne Twister runs as one segment or is refused", {
  local_plan(future::sequential)
  vlm <- run_engine("legacy_random")
  suppressMessages(vlm$rng_strategy <- "MersenneTwister")
  vlm$mt_seeds <- c(5, 6, 7, 8)
  people <- varied_persons(30)
  expected <- one_machine(vlm, 1L)$runSimFromDataFrame(people)
  expect_silent(result <- vlm_run_future(vlm, people))
  expect_identical(as.data.frame(result), expected)
  expect_identical(as.data.frame(vlm_run_future(vlm, people, segments = 1)), expected)
  expect_identical(as.data.frame(vlm_run_future_fixed(vlm, 10, 0, 0, 1950)),
                   one_machine(vlm, 1L)$runSimFromFixedValues(10L, 0L, 0L, 1950L))
  expect_error(vlm_run_future(vlm, people, segments = 2), paste(
    "MersenneTwister RNG cannot maintain IID properties with multiple segments.",
    "MersenneTwister is restricted to 1 segment. Use RngStream for multiple segments."),
    fixed = TRUE)
})

test_that("a failing segment stops the call, named, with the engine's message", {
  local_plan(future::sequential)
  vlm <- run_engine("legacy_random")
  people <- varied_persons(30)
  failure <- tryCatch(
    vlm_run_future(vlm, people, segments = 3, summarise = function(r) {
      if (r$race[1] == 1) stop("no room left")  # only segment 2 starts with race 1
      nrow(r)
    }),
    error = function(e) e
  )
  expect_s3_class(failure, "vlm_segment_error")
  expect_identical(conditionMessage(failure), "Segment 2 of 3 (rows 11 to 20) failed: no room left")
  expect_identical(failure$segment, 2L)

  suppressMessages(vlm$rng_strategy <- "MersenneTwister")
  vlm$mt_seeds <- c(1, 2, -3, 4)
  expect_error(vlm_run_future(vlm, people), paste(
    "Segment 1 of 1 (rows 1 to 30) failed:",
    "Invalid MersenneTwister seed (must be finite and non-negative)."), fixed = TRUE)
})

test_that("output and warnings of the workers reach the caller", {
  local_plan(future::sequential)
  vlm <- run_engine("legacy_random")
  talk <- function(r) {
    cat("segment of", nrow(r), "rows\n")
    warning("a note from the worker", call. = FALSE)
    nrow(r)
  }
  warnings <- collect_warnings(
    expect_output(total <- vlm_run_future(vlm, varied_persons(5), segments = 2, summarise = talk),
                  "segment of 3 rows\nsegment of 2 rows", fixed = TRUE)
  )
  expect_identical(warnings, rep("a note from the worker", 2))
  expect_identical(total, 5L)
})

test_that("persons and tables are checked before anything is dispatched", {
  local_plan(future::sequential)
  vlm <- run_engine("legacy_random")
  good <- varied_persons(12)
  bad_frames <- bad_person_frames(good)
  # The front doors' own messages, the same as those of vlm_simulate().
  for (frame in bad_frames) {
    expected <- error_message(vlm_simulate(vlm, frame, segments = 4))
    expect_false(is.na(expected))
    expect_identical(error_message(vlm_run_future(vlm, frame, segments = 4)), expected)
  }

  # Values are judged as given, as runSimFromFixedValues judges them: none is
  # narrowed to 16 bits first (65536 would wrap to 0).
  fixed <- list(list(0, 0, 0, 1950), list(5, 2, 0, 1950), list(5, 0, 2, 1950),
                list(5, 0, 0, 1949), list(5, 1, 1, 1950), list(5, 65536, 0, 1950),
                list(5, 0, 0.5, 1950), list(5, 0, 0, 40000), list(5, 0, NA, 1950),
                list(5, TRUE, 0, 1950), list(5, 0, 0, c(1950, 1951)))
  for (request in fixed) {
    expected <- error_message(do.call(one_machine(vlm, 4L)$runSimFromFixedValues,
                                      c(list(as.integer(request[[1]])), request[-1])))
    expect_false(is.na(expected))
    expect_identical(error_message(do.call(vlm_run_future_fixed, c(list(vlm), request))),
                     expected)
  }

  vlm$input_data_folder <- file.path(tempdir(), "no-tables-here")
  expected <- error_message(suppressWarnings(one_machine(vlm, 4L)$runSimFromDataFrame(good)))
  expect_match(expected, "does not exist", fixed = TRUE)
  expect_identical(error_message(suppressWarnings(vlm_run_future(vlm, good, segments = 4))),
                   expected)
  expect_identical(
    error_message(suppressWarnings(vlm_run_future_fixed(vlm, 3, 0, 0, 1950, segments = 4))),
    expected
  )
})

test_that("arguments are checked with clear messages", {
  vlm <- run_engine("legacy_random")
  people <- varied_persons(4)
  cases <- list(
    list(call = quote(vlm_run_future(list(), people)), message = "vlm must be a VLMInterface"),
    list(call = quote(vlm_run_future(vlm, people, segments = 0)),
         message = "segments must be one whole number from 1 to 2147483647"),
    list(call = quote(vlm_run_future(vlm, people, segments = 2.5)), message = "segments must be"),
    list(call = quote(vlm_run_future(vlm, people, segments = NA)), message = "segments must be"),
    list(call = quote(vlm_run_future(vlm, people, summarise = "nrow")),
         message = "summarise must be a function"),
    list(call = quote(vlm_run_future(vlm, people, combine = sum)),
         message = "combine needs summarise"),
    list(call = quote(vlm_run_future(vlm, people, summarise = nrow, combine = 1)),
         message = "combine must be a function"),
    list(call = quote(vlm_run_future(vlm, people, attach_run_info = NA)),
         message = "attach_run_info must be TRUE or FALSE"),
    list(call = quote(vlm_run_future(vlm, people, original_config = "x")),
         message = "original_config must be a list or NULL"),
    list(call = quote(vlm_run_future_fixed(vlm, c(1, 2), 0, 0, 1950)),
         message = "n must be one whole number")
  )
  for (case in cases) {
    expect_error(eval(case$call), case$message, fixed = TRUE, label = deparse(case$call))
  }
  vlm$output_file <- tempfile()
  expect_error(vlm_run_future(vlm, people), "set vlm$output_file to \"\" first", fixed = TRUE)
})

test_that("the bundle records the segment count and reproduces the run on one machine", {
  local_plan(future::sequential)
  vlm <- run_engine("legacy_random", "legacy")
  vlm$rngstream_seed <- c(1, 2, 3, 4, 5, 6)
  people <- varied_persons(25)
  bundle <- vlm_run_future(vlm, people, segments = 6, attach_run_info = TRUE,
                           original_config = list(study = "a"))
  reference <- one_machine(vlm, 6L)$runSimFromDataFrame(people, TRUE, list(study = "a"), "")
  untimed <- function(repro) repro[names(repro) != "timestamp"]
  expect_identical(names(bundle), names(reference))
  expect_identical(bundle$results, reference$results)
  expect_identical(bundle$original_config, list(study = "a"))
  expect_identical(untimed(bundle$repro_config), untimed(reference$repro_config))
  expect_identical(bundle$run_info$segments, 6L)
  expect_identical(bundle$run_info$future_plan, "sequential")
  expect_identical(bundle$run_info$persons, 25L)

  # The reproducibility list alone gives the same histories on one machine.
  again <- new(VLMInterface, bundle$repro_config)
  again$cpd_format <- "legacy"
  expect_identical(quiet(again$runSimFromDataFrame(people)), bundle$results)

  fixed <- vlm_run_future_fixed(vlm, 12, 1, 0, 1951, segments = 5, attach_run_info = TRUE)
  reference <- one_machine(vlm, 5L)$runSimFromFixedValues(12L, 1L, 0L, 1951L, TRUE, NULL)
  expect_identical(fixed$results, reference$results)
  expect_identical(fixed$original_config, reference$original_config)
  expect_identical(untimed(fixed$repro_config), untimed(reference$repro_config))

  # A summarised run records the persons it counted; its rows never travelled.
  summary <- vlm_run_future(vlm, people, segments = 6, summarise = nrow, attach_run_info = TRUE)
  expect_identical(summary$results, 25L)
  expect_identical(summary$repro_config$individuals, 25L)
  expect_identical(summary$repro_config$number_of_segments, 6L)
  expect_null(summary$repro_config$package_repro$result)
})

test_that("progress ticks once per finished segment, and only when asked", {
  local_plan(future::sequential)
  vlm <- run_engine("legacy_random")
  people <- varied_persons(10)
  old <- options(progressr.enable = TRUE, mc.cores = 1L)
  on.exit(options(old), add = TRUE)
  progress <- function() {
    steps <- list()
    withCallingHandlers(
      vlm_run_future(vlm, people, segments = 12),
      progression = function(p) {
        steps[[length(steps) + 1L]] <<- list(type = p$type, amount = p$amount)
      }
    )
    types <- vapply(steps, `[[`, "", "type")
    list(types = types, amount = sum(unlist(lapply(steps[types == "update"], `[[`, "amount"))))
  }
  # On one thread each segment ends on its own; ten hold persons, the two
  # empty ones are not sent.
  steps <- progress()
  expect_identical(steps$types, c("initiate", rep("update", 10), "finish"))
  # On threads segments end together, and the steps still count them all.
  options(mc.cores = 4L)
  steps <- progress()
  expect_identical(steps$amount, 10)
  expect_identical(steps$types[c(1, length(steps$types))], c("initiate", "finish"))
  expect_silent(vlm_run_future(vlm, people, segments = 3))
})

test_that("a relative table folder is read from the caller's working folder", {
  local_plan(future::sequential)
  vlm <- run_engine("legacy_random")
  people <- varied_persons(9)
  expected <- one_machine(vlm, 3L)$runSimFromDataFrame(people)
  old <- setwd(dirname(fixture_folder("legacy_random")))
  on.exit(setwd(old), add = TRUE)
  vlm$input_data_folder <- "legacy_random"
  expect_identical(as.data.frame(vlm_run_future(vlm, people, segments = 3)), expected)
})

test_that("a persistent worker reads the tables once, and again when a file changes", {
  # One worker process for every call (a multisession plan of one worker
  # would run in this process).
  worker <- future::makeClusterPSOCK(1L, rscript_libs = .libPaths())
  on.exit(parallel::stopCluster(worker), add = TRUE)
  local_plan(future::cluster, workers = worker)
  folder <- tempfile("tables-")
  dir.create(folder)
  on.exit(unlink(folder, recursive = TRUE), add = TRUE)
  file.copy(file.path(fixture_folder("legacy_random"), c("smok", "mort")), folder,
            recursive = TRUE)
  vlm <- run_engine("legacy_random")
  vlm$input_data_folder <- folder
  people <- varied_persons(20)
  loads <- function() {
    vlm_run_future(vlm, people, segments = 2, summarise = function(r) Velmora:::.vlm_table_loads(),
                   combine = function(values) max(unlist(values)))
  }
  before <- one_machine(vlm, 2L)$runSimFromDataFrame(people)
  expect_identical(as.data.frame(vlm_run_future(vlm, people, segments = 2)), before)
  expect_identical(loads(), 1L)
  expect_identical(loads(), 1L)

  # Other probabilities of the same length, and the old modification time:
  # only the checksum tells the file has changed.
  cessation <- file.path(folder, "smok", "cessation.csv")
  stamp <- file.info(cessation)[c("size", "mtime")]
  writeLines(gsub("0.05", "0.35", readLines(cessation), fixed = TRUE), cessation)
  Sys.setFileTime(cessation, stamp$mtime)
  expect_identical(file.info(cessation)[c("size", "mtime")], stamp)
  after <- one_machine(vlm, 2L)$runSimFromDataFrame(people)
  expect_false(identical(after, before))
  expect_identical(as.data.frame(vlm_run_future(vlm, people, segments = 2)), after)
  expect_identical(loads(), 2L)
})

test_that("a process refuses tables that are not the files the run was started with", {
  vlm <- run_engine("legacy_random")
  paths <- Velmora:::.vlm_table_paths(vlm)
  checksums <- Velmora:::.vlm_table_checksums(paths)
  expect_s3_class(Velmora:::.vlm_tables_for(vlm, checksums), "vlm_tables")
  other <- replace(checksums, "mortality", "0123456789abcdef0123456789abcdef")
  expect_error(Velmora:::.vlm_tables_for(vlm, other), sprintf(paste(
    "The mortality table this process reads (%s) is not the file the run was started with:",
    "its checksum differs."), paths[["mortality"]]), fixed = TRUE)
})

test_that("summarise takes along the variables of the caller's session it uses", {
  local_plan(future::multisession, workers = 2)
  vlm <- run_engine("legacy_random")
  assign("vlm_test_extra_rows", 100L, envir = globalenv())
  on.exit(rm("vlm_test_extra_rows", envir = globalenv()), add = TRUE)
  counted <- function(r) nrow(r) + vlm_test_extra_rows
  environment(counted) <- globalenv()
  expect_identical(vlm_run_future(vlm, varied_persons(10), segments = 4, summarise = counted,
                                  combine = function(values) unlist(values)),
                   c(103L, 103L, 102L, 102L))
})
