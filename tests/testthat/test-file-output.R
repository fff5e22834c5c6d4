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
  expect_identical(run_leftovers(out_dir), character())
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
  expect_identical(run_leftovers(parent), character())
  expect_identical(list.files(parent), "target")
})

test_that("what stands beside the output under segment file names is never opened", {
  # The segment files live in a folder of the run's own: a leftover, a link or a
  # folder of the old names is neither read, followed nor removed.
  vlm <- run_engine("tiny")
  vlm$number_of_segments <- 3L
  df <- persons(sex = c(0, 1, 0))
  folder <- tempfile("plant_")
  dir.create(folder)
  out <- file.path(folder, "out.txt")
  victim <- file.path(folder, "victim.txt")
  writeLines("keep me", victim)
  writeLines("stale", file.path(folder, "vlm_segment_0.tmp"))
  file.symlink(victim, file.path(folder, "vlm_segment_1.tmp"))
  dir.create(file.path(folder, "vlm_segment_2.tmp"))
  quiet(vlm$runSimFromDataFrame(df, out))
  expect_identical(nrow(data_lines(out)), 3L)
  expect_false(any(grepl("stale|keep me", readLines(out))))
  expect_identical(readLines(victim), "keep me")
  expect_identical(readLines(file.path(folder, "vlm_segment_0.tmp")), "stale")
  expect_identical(Sys.readlink(file.path(folder, "vlm_segment_1.tmp")), victim)
  expect_true(dir.exists(file.path(folder, "vlm_segment_2.tmp")))
  expect_identical(run_leftovers(folder), sprintf("vlm_segment_%d.tmp", 0:2))
})

test_that("an output named like a segment file is written whole", {
  vlm <- run_engine("legacy_random")
  vlm$number_of_segments <- 3L
  df <- varied_persons(30)
  memory <- vlm$runSimFromDataFrame(df)
  for (name in c("vlm_segment_0.tmp", "vlm_segment_2.tmp")) {
    folder <- tempfile("named_")
    dir.create(folder)
    out <- file.path(folder, name)
    summary <- quiet(vlm$runSimFromDataFrame(df, out))
    expect_identical(summary$rows, 30L)
    expect_equal(data_lines(out), cbind(df, memory[history_columns]))
    expect_identical(list.files(folder), name)
  }
})

test_that("an output that is one of the tables is refused, however it is written", {
  tables <- edited_tiny_tables(function(folder) NULL)
  vlm <- run_engine("tiny")
  vlm$input_data_folder <- tables
  cessation <- file.path(tables, "smok", "cessation.csv")
  kept <- readLines(cessation)
  file.symlink(cessation, file.path(tables, "link.csv"))
  for (out in c(file.path(tables, "smok", ".", "cessation.csv"), file.path(tables, "link.csv"),
                file.path(tables, "mort", "..", "smok", "cessation.csv"))) {
    expect_error(quiet(vlm$runSimFromDataFrame(persons(), out)), paste0(
      "The output file '", out, "' and the cessation table '", cessation,
      "' are the same file."), fixed = TRUE)
    expect_identical(readLines(cessation), kept)
  }
  expect_identical(run_leftovers(file.path(tables, "smok")), character())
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
  writeLines("earlier", out)
  # Once every person is simulated, before the assembly, segment 1's file goes
  # away from the run's folder: its persons would be missing from an output
  # reported as complete.
  done <- 0
  taken <- NULL
  take_away <- function(p) {
    if (identical(p$type, "update")) done <<- done + p$amount
    if (done >= 30 && is.null(taken)) {
      taken <<- file.path(folder, run_leftovers(folder), "vlm_segment_1.tmp")
      unlink(taken)
    }
  }
  run <- function() {
    withCallingHandlers(quiet(vlm$runSimFromDataFrame(varied_persons(30), out)),
                        progression = take_away)
  }
  failure <- tryCatch(progressr::with_progress(run(), handlers = progressr::handler_void()),
                      error = conditionMessage)
  expect_identical(failure, paste0("Temporary segment file '", taken,
                                   "' could not be opened for reading: No such file or directory"))
  expect_identical(done, 30)
  expect_identical(run_leftovers(folder), character())
  expect_identical(readLines(out), "earlier")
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

test_that("two R processes writing into one folder at once never mix", {
  skip_on_os("windows")
  folder <- tempfile("together_")
  dir.create(folder)
  tables <- fixture_folder("legacy_random")
  seeds <- list(a = 1:6, b = 7:12)
  script <- file.path(folder, "run.R")
  # Each process waits for the word to go, so that the two runs overlap.
  writeLines(c(
    "args <- commandArgs(TRUE)",
    "suppressMessages(library(Velmora))",
    "vlm <- new(VLMInterface)",
    "vlm$input_data_folder <- args[[1]]",
    "vlm$num_threads <- 1L",
    "vlm$number_of_segments <- 40L",
    "vlm$rngstream_seed <- as.numeric(strsplit(args[[2]], ',')[[1]])",
    "n <- 40000L",
    "df <- data.frame(race = rep(c(0L, 1L), n / 2), sex = 0L, birth_cohort = 1950L)",
    "invisible(file.create(paste0(args[[3]], '.ready')))",
    "while (!file.exists(args[[4]])) Sys.sleep(0.005)",
    "invisible(utils::capture.output(vlm$runSimFromDataFrame(df, args[[3]])))"
  ), script)
  outputs <- c(a = file.path(folder, "a.txt"), b = file.path(folder, "b.txt"))
  go <- file.path(folder, "go")
  env <- paste0("R_LIBS=", shQuote(paste(.libPaths(), collapse = .Platform$path.sep)))
  # The process's exit status goes to <output>.status once it has ended.
  command <- function(name) {
    paste0("(", env, " ", shQuote(file.path(R.home("bin"), "Rscript")), " ", shQuote(script), " ",
           shQuote(tables), " ", paste(seeds[[name]], collapse = ","), " ",
           shQuote(outputs[[name]]), " ", shQuote(go), " 2> /dev/null; echo $? > ",
           shQuote(paste0(outputs[[name]], ".status")), ")")
  }
  statuses <- function() {
    vapply(paste0(outputs, ".status"), function(path) readLines(path)[1], "")
  }
  # Alone first, one after the other: what each output must be.
  file.create(go)
  for (name in names(outputs)) system(command(name))
  expect_identical(unname(statuses()), c("0", "0"))
  alone <- unname(tools::md5sum(outputs))
  expect_false(identical(alone[1], alone[2]))
  unlink(c(go, paste0(outputs, ".ready"), paste0(outputs, ".status")))

  system(paste(command("a"), "&", command("b"), "&"))
  ready <- paste0(c(outputs, outputs), c(".ready", ".ready", ".status", ".status"))
  waited <- 0
  while (!all(file.exists(ready[1:2])) && !any(file.exists(ready[3:4])) && waited < 120) {
    Sys.sleep(0.01)
    waited <- waited + 0.01
  }
  file.create(go)
  while (!all(file.exists(ready[3:4])) && waited < 240) {
    Sys.sleep(0.05)
    waited <- waited + 0.05
  }
  expect_identical(unname(statuses()), c("0", "0"))
  expect_identical(unname(tools::md5sum(outputs)), alone)
  expect_identical(run_leftovers(folder), character())
})

test_that("a full disk leaves the earlier output whole and no temporary file", {
  disk <- local_small_disk()
  vlm <- run_engine("legacy_random")
  vlm$number_of_segments <- 4L
  out <- file.path(disk, "out.txt")
  df <- varied_persons(20000)
  for (earlier in list("earlier output", NULL)) {
    unlink(out)
    if (!is.null(earlier)) writeLines(earlier, out)
    failure <- tryCatch(quiet(vlm$runSimFromDataFrame(df, out)), error = conditionMessage)
    expect_match(failure, "No space left on device", fixed = TRUE)
    expect_identical(if (file.exists(out)) readLines(out) else NULL, earlier)
    expect_identical(run_leftovers(disk), character())
  }
})

test_that("getReproConfig() after a file run that failed reports no completed run", {
  skip_if_not_installed("progressr")
  no_run <- "No completed simulation is available to export reproducibility config."
  vlm <- run_engine("legacy_random")
  vlm$number_of_segments <- 3L
  df <- varied_persons(300)
  folder <- tempfile("failed_")
  dir.create(folder)
  interrupt_at_first_progress <- function(expr) {
    old <- options(progressr.enable = TRUE)
    on.exit(options(old))
    tryCatch(progressr::with_progress(withCallingHandlers(expr, progression = function(p) {
      if (identical(p$type, "update")) tools::pskill(Sys.getpid(), tools::SIGINT)
    }), handlers = progressr::handler_void()), interrupt = function(e) "interrupted")
  }
  failures <- list(
    "a missing folder" = function() {
      expect_error(quiet(vlm$runSimFromDataFrame(df, file.path(folder, "no", "out.txt"))),
                   "Could not open output file for writing", fixed = TRUE)
    },
    "an interrupt" = function() {
      expect_identical(interrupt_at_first_progress(
        quiet(vlm$runSimFromDataFrame(df, file.path(folder, "out.txt")))), "interrupted")
    }
  )
  for (what in names(failures)) {
    quiet(vlm$runSimFromDataFrame(df, file.path(folder, "done.txt")))
    expect_identical(vlm$getReproConfig()$number_of_segments, 3L)
    failures[[what]]()
    expect_error(vlm$getReproConfig(), no_run, fixed = TRUE, label = what)
    expect_identical(run_leftovers(folder), character(), label = what)
  }
  disk <- local_small_disk()
  quiet(vlm$runSimFromDataFrame(df, file.path(folder, "done.txt")))
  expect_error(quiet(vlm$runSimFromDataFrame(varied_persons(20000), file.path(disk, "out.txt"))),
               "No space left on device", fixed = TRUE)
  expect_error(vlm$getReproConfig(), no_run, fixed = TRUE)
})
