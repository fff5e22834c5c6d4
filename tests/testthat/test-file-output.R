# File runs: the output file's layout, the temporary segment files and the
# settings a file run refuses.

test_that("a file run writes run info, inputs and the data lines in row order", {
  vlm <- run_engine("tiny")
  vlm$number_of_segments <- 3L
  folder <- fixture_folder("tiny")
  out_dir <- tempfile("out_")
  dir.create(out_dir)
  out <- file.path(out_dir, "result.txt")
  df <- persons(sex = c(1, 0, 1, 0), birth_cohort = c(1951, 1950, 1952, 1952))
  output <- capture.output(summary <- vlm$runSimFromDataFrame(df, out))
  expect_identical(output, c(paste0("[INFO] Writing results to file: ", out),
                             paste0("[INFO] Results written to: ", out)))
  expect_identical(summary, data.frame(rows = 4L, info = paste0("Results written to file: ", out)))

  smoker <- "12;10.00;13;10.00;14;10.00;15;10.00;"
  expected <- c(
    "<RUNINFO>", "<VERSION>6.5.3</VERSION>", "<RNGSTRATEGY>RngStream</RNGSTRATEGY>",
    "<SEEDS>", "<RNGSTREAM_SEED></RNGSTREAM_SEED>", "</SEEDS>",
    "<PARALLEL>", "<NUM_SEGMENTS>3</NUM_SEGMENTS>", "<NUM_THREADS>1</NUM_THREADS>",
    "<MULTI_THREADED>false</MULTI_THREADED>", "<AUTO_SEGMENTS>false</AUTO_SEGMENTS>",
    "</PARALLEL>", "<DATAFILES>", "<INPUT_FILE>R wrapper</INPUT_FILE>",
    paste0("<INITIATION>", folder, "/smok/initiation.csv</INITIATION>"),
    paste0("<CESSATION>", folder, "/smok/cessation.csv</CESSATION>"),
    paste0("<MORTALITY>", folder, "/mort/acm.csv</MORTALITY>"),
    paste0("<CIG_PER_DAY>", folder, "/smok/cpd.csv</CIG_PER_DAY>"), "</DATAFILES>",
    "<OUTFILES>", paste0("<OUTPUT>", out, "</OUTPUT>"), "<ERRORS></ERRORS>", "</OUTFILES>",
    "<OPTIONS>", "<CESSATION_YR>0</CESSATION_YR>", "</OPTIONS>", "</RUNINFO>",
    "<SIMULATION>", "<INPUTS>", "<RACE>All Races</RACE>", "<SEX>Female</SEX>",
    "<YOB>1951</YOB>", "<REPEAT>4</REPEAT>", "</INPUTS>", "<RUN>",
    "0;1;1951;-999;-999;25;", paste0("0;0;1950;12;15;25;", smoker),
    "0;1;1952;-999;-999;25;", paste0("0;0;1952;12;15;25;", smoker),
    "</RUN>", "</SIMULATION>"
  )
  bytes <- readBin(out, "raw", file.size(out))
  expect_identical(rawToChar(bytes), paste0(paste(expected, collapse = "\n"), "\n"))
  expect_identical(segment_files(out_dir), character())
  # The in-memory record of the birth cohort is left alone by file runs.
  expect_identical(vlm$getReproConfig()$cohort_year, NA_integer_)
})

test_that("the seeds and the segment plan are written as the run used them", {
  vlm <- run_engine("legacy_random")
  out <- tempfile(fileext = ".txt")
  tag_lines <- function() {
    lines <- readLines(out)
    lines[grepl("_SEED>|SEGMENTS>|RNGSTRATEGY|CESSATION_YR", lines)]
  }
  vlm$rngstream_seed <- 1:6
  vlm$immediate_cessation_year <- 2000L
  quiet(vlm$runSimFromDataFrame(persons(), out))
  expect_identical(tag_lines(), c(
    "<RNGSTRATEGY>RngStream</RNGSTRATEGY>", "<RNGSTREAM_SEED>1,2,3,4,5,6</RNGSTREAM_SEED>",
    "<NUM_SEGMENTS>1</NUM_SEGMENTS>", "<AUTO_SEGMENTS>true</AUTO_SEGMENTS>",
    "<CESSATION_YR>2000</CESSATION_YR>"))

  suppressMessages(vlm$rng_strategy <- "MersenneTwister")
  vlm$immediate_cessation_year <- 0L
  quiet(vlm$runSimFromDataFrame(persons(), out))
  expect_identical(tag_lines()[2:5], c(
    "<INIT_PRNG_SEED></INIT_PRNG_SEED>", "<CESS_PRNG_SEED></CESS_PRNG_SEED>",
    "<MORTALITY_PRNG_SEED></MORTALITY_PRNG_SEED>", "<MISC_PRNG_SEED></MISC_PRNG_SEED>"))
  vlm$mt_seeds <- c(1, 2, 3, 4.5)
  quiet(vlm$runSimFromDataFrame(persons(), out))
  expect_identical(tag_lines()[2:5], c(
    "<INIT_PRNG_SEED>1.000000</INIT_PRNG_SEED>", "<CESS_PRNG_SEED>2.000000</CESS_PRNG_SEED>",
    "<MORTALITY_PRNG_SEED>3.000000</MORTALITY_PRNG_SEED>",
    "<MISC_PRNG_SEED>4.500000</MISC_PRNG_SEED>"))
})

test_that("file and in-memory runs of equal segments give the same histories", {
  df <- persons(race = rep(0:1, 30), sex = 0, birth_cohort = rep(c(1950, 1952), each = 30))
  vlm <- run_engine("legacy_random")
  vlm$number_of_segments <- 6L
  memory <- vlm$runSimFromDataFrame(df)
  out <- tempfile(fileext = ".txt")
  quiet(vlm$runSimFromDataFrame(df, out))
  expect_equal(data_lines(out), cbind(df, memory[history_columns]))
})

test_that("an output path without a folder puts the segment files in the current folder", {
  vlm <- run_engine("tiny")
  folder <- tempfile("cwd_")
  dir.create(folder)
  old <- setwd(folder)
  on.exit(setwd(old), add = TRUE)
  vlm$number_of_segments <- 2L
  vlm$output_file <- "plain.txt"
  quiet(vlm$runSimFromDataFrame(persons(sex = c(0, 1, 0))))
  expect_identical(list.files(folder), "plain.txt")
  expect_identical(nrow(data_lines("plain.txt")), 3L)
})

test_that("file runs refuse threads and unwritable paths", {
  vlm <- fixture_engine("tiny")  # num_threads -1
  out <- tempfile(fileext = ".txt")
  expect_error(vlm$runSimFromDataFrame(persons(), out), paste(
    "On Windows, output_file (disk output) cannot be used with multi-threaded execution",
    "(num_threads other than 1). Use runSimFromDataFrame without output_file for an",
    "in-memory DataFrame, or set num_threads = 1 if you must write a file."), fixed = TRUE)
  expect_false(file.exists(out))
  expect_identical(vlm$output_file, "")

  vlm$num_threads <- 1L
  # An output file that cannot be created stops the run before any person is
  # simulated, and no segment file is written.
  missing <- file.path(tempdir(), "no-such-folder", "out.txt")
  expect_error(quiet(vlm$runSimFromDataFrame(persons(), missing)),
               paste0("Could not open output file for writing: ", missing), fixed = TRUE)
  parent <- tempfile("parent_")
  dir.create(file.path(parent, "target"), recursive = TRUE)
  vlm$number_of_segments <- 2L
  expect_error(quiet(vlm$runSimFromDataFrame(persons(sex = c(0, 1)), file.path(parent, "target"))),
               paste0("Could not open output file for writing: ", parent, "/target"),
               fixed = TRUE)
  expect_identical(segment_files(parent), character())
  expect_identical(list.files(parent), "target")
})

test_that("only a regular file at a segment file's path is replaced", {
  vlm <- run_engine("tiny")
  vlm$number_of_segments <- 3L
  df <- persons(sex = c(0, 1, 0))
  folder <- tempfile("plant_")
  dir.create(folder)
  out <- file.path(folder, "out.txt")
  victim <- file.path(folder, "victim.txt")
  writeLines("keep me", victim)
  planted <- file.path(folder, "vlm_segment_1.tmp")

  # A leftover of an earlier run is replaced.
  writeLines("stale", planted)
  quiet(vlm$runSimFromDataFrame(df, out))
  expect_identical(nrow(data_lines(out)), 3L)
  expect_false(any(grepl("stale", readLines(out))))
  expect_identical(segment_files(folder), character())

  # A link or a folder is refused by name and left alone, and so is a link's
  # target; the segment files the run had written are removed.
  plants <- list(
    "a symbolic link" = function() file.symlink(victim, planted),
    "a directory" = function() dir.create(planted)
  )
  for (what in names(plants)) {
    plants[[what]]()
    expect_error(quiet(vlm$runSimFromDataFrame(df, out)),
                 paste0("Refusing temporary segment file '", planted, "': it is ", what),
                 fixed = TRUE)
    expect_identical(readLines(victim), "keep me")
    expect_identical(segment_files(folder), "vlm_segment_1.tmp")
    unlink(planted, recursive = TRUE)
  }
})

test_that("a segment file that cannot be read fails the file run, naming it", {
  skip_if_not_installed("progressr")
  old <- options(progressr.enable = TRUE)
  on.exit(options(old), add = TRUE)
  vlm <- run_engine("legacy_random")
  vlm$number_of_segments <- 3L
  folder <- tempfile("taken_")
  dir.create(folder)
  out <- file.path(folder, "out.txt")
  taken <- file.path(folder, "vlm_segment_1.tmp")
  # Once every person is simulated, before the assembly, segment 1's file goes
  # away: its persons would be missing from an output reported as complete.
  done <- 0
  take_away <- function(p) {
    if (identical(p$type, "update")) done <<- done + p$amount
    if (done >= 30) unlink(taken)
  }
  run <- function() {
    withCallingHandlers(quiet(vlm$runSimFromDataFrame(varied_persons(30), out)),
                        progression = take_away)
  }
  expect_error(progressr::with_progress(run(), handlers = progressr::handler_void()),
               paste0("Temporary segment file '", taken,
                      "' could not be opened for reading: No such file or directory"),
               fixed = TRUE)
  expect_identical(done, 30)
  expect_identical(segment_files(folder), character())
})

test_that("a file run of far more segments than rows gives the in-memory histories", {
  # Every segment reaches its substreams by one jump; stepping there one
  # substream at a time made this plan take many minutes.
  df <- persons(race = rep(0:1, 15), sex = 0)
  vlm <- run_engine("legacy_random")
  vlm$number_of_segments <- 32767L
  memory <- vlm$runSimFromDataFrame(df)
  folder <- tempfile("many_")
  dir.create(folder)
  out <- file.path(folder, "many.txt")
  quiet(vlm$runSimFromDataFrame(df, out))
  expect_equal(data_lines(out), cbind(df, memory[history_columns]))
  expect_identical(list.files(folder), "many.txt")
})
