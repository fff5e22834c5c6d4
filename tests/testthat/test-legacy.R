# Configuration-file runs from R: everything comes from the file.

legacy_config <- function(dir, lines) {
  tables <- fixture_folder("legacy_random")
  path <- file.path(dir, "run.cfg")
  writeLines(c(
    paste0("INIT_PROB=", file.path(tables, "smok", "initiation.csv")),
    paste0("CESS_PROB=", file.path(tables, "smok", "cessation.csv")),
    paste0("MORTALITY_PROB=", file.path(tables, "mort", "acm.csv")),
    paste0("CPD_DATA=", file.path(tables, "smok", "cpd.csv")),
    lines
  ), path)
  path
}

# Evaluates `expr` with its console output and error-console lines swallowed.
quietly <- function(expr) {
  invisible(capture.output(capture.output(expr, type = "message"), type = "output"))
}

# The messages of the warnings `expr` raises, which are muffled; its console
# output is swallowed.
warnings_of <- function(expr) {
  seen <- character()
  withCallingHandlers(quietly(expr), warning = function(w) {
    seen <<- c(seen, conditionMessage(w))
    invokeRestart("muffleWarning")
  })
  seen
}

note_line <- paste0(
  "Note: the input_data_folder is ignored with LegacyRunWebVersion because it ",
  "relies on the paths in the config file."
)

test_that("a missing configuration file is an R error after the two console lines", {
  vlm <- new(VLMInterface)
  missing <- file.path(tempdir(), "no-such-config.cfg")
  err <- NULL
  out <- capture.output(
    err <- tryCatch(vlm$LegacyRunWebVersion(missing), error = function(e) e)
  )
  expect_s3_class(err, "error")
  expect_identical(
    conditionMessage(err),
    sprintf("The specified input file '%s' could not be opened for reading.\n", missing)
  )
  expect_identical(out[1], paste0("Current working directory: \"", getwd(), "\""))
  expect_identical(out[2], note_line)
})

test_that("a configuration without an error file only reports it on the console", {
  dir <- tempfile("legacy")
  dir.create(dir)
  output <- file.path(dir, "out.txt")
  config <- legacy_config(dir, c("SEX=0", "YOB=1950", paste0("OUTPUTFILE=", output)))
  vlm <- new(VLMInterface)
  result <- "unset"
  expect_warning(
    out <- capture.output(result <- vlm$LegacyRunWebVersion(config)),
    paste0("Configuration run failed: Name for Error log file was not found in input file: ",
           config),
    fixed = TRUE
  )
  expect_null(result)
  expect_identical(out[2], note_line)
  expect_identical(
    out[3],
    paste0("Name for Error log file was not found in input file: ", config)
  )
  expect_false(file.exists(output))
})

test_that("runs of one file repeat exactly whatever the object's own settings", {
  dir <- tempfile("legacy")
  dir.create(dir)
  output <- file.path(dir, "out.txt")
  config <- legacy_config(dir, c(
    "SEX=0", "YOB=1951", "REPEAT=30", "NUM_SEGMENTS=3", "NUM_THREADS=2",
    "RNGSTREAM_SEED=1,2,3,4,5,6",
    paste0("OUTPUTFILE=", output), paste0("ERRORFILE=", file.path(dir, "err.txt"))
  ))
  vlm <- new(VLMInterface)
  quietly(vlm$LegacyRunWebVersion(config))
  first <- readLines(output)
  suppressMessages(vlm$rng_strategy <- "MersenneTwister")
  quietly(vlm$LegacyRunWebVersion(config))
  expect_identical(readLines(output), first)
  expect_length(grep("^0;0;1951;", first), 30)
  expect_false(file.exists(file.path(dir, "err.txt")))
  expect_identical(vlm$rng_strategy, "MersenneTwister")
})

test_that("a run that stops warns with the reason and still returns NULL", {
  dir <- tempfile("legacy")
  dir.create(dir)
  output <- file.path(dir, "out.txt")
  errors <- file.path(dir, "err.txt")
  files <- c(paste0("OUTPUTFILE=", output), paste0("ERRORFILE=", errors))
  see_errors <- paste0("see the error file '", errors, "'")
  cases <- list(
    list(lines = c("SEX=0", "YOB=1950", "REPEAT=-5", files), reason = see_errors),
    list(lines = c("SEX=0", "YOB=1950", "REPEAT=99999999999", files), reason = see_errors),
    list(lines = c("SEX=0", "YOB=1950", "RNGSTRATEGY=MersenneTwister", "NUM_THREADS=1",
                   "SEED_INIT=12345678901234567890", files), reason = see_errors),
    list(lines = c("SEX=0", "YOB=1950", paste0("OUTPUTFILE=", file.path(dir, "no", "out.txt")),
                   paste0("ERRORFILE=", errors)), reason = see_errors),
    list(lines = c("SEX=0,1", "YOB=1950,1951,1952", files), reason = see_errors),
    list(lines = c("SEX=0", "YOB=1950", "CPD_DATA=/no/such/cpd.csv", files), reason = see_errors),
    list(lines = c("SEX=0", "YOB=1950", "RNGSTRATEGY=rngstream", files),
         reason = "The specified RNG strategy is invalid: 'rngstream'")
  )
  vlm <- new(VLMInterface)
  failed <- function(config) {
    result <- "unset"
    seen <- warnings_of(result <- vlm$LegacyRunWebVersion(config))
    expect_null(result)
    grep("^Configuration run failed: ", seen, value = TRUE)
  }
  for (case in cases) {
    # Engine errors keep their own warnings; the run adds this one.
    expect_identical(failed(legacy_config(dir, case$lines)),
                     paste0("Configuration run failed: ", case$reason))
  }

  # An empty file names no error file either.
  empty <- file.path(dir, "empty.cfg")
  file.create(empty)
  expect_identical(failed(empty), paste0(
    "Configuration run failed: Name for Error log file was not found in input file: ", empty))

  # A completed run adds none, also when it reports a person it refused.
  for (person in list(c("SEX=0", "YOB=1950"), c("RACE=1", "SEX=1", "YOB=1950"))) {
    expect_identical(failed(legacy_config(dir, c(person, files))), character())
  }
})

test_that("an interrupt stops a configuration run cleanly and reaches R as an interrupt", {
  dir <- tempfile("legacy")
  dir.create(dir)
  output <- file.path(dir, "out.txt")
  errors <- file.path(dir, "err.txt")
  config <- legacy_config(dir, c(
    "SEX=0", "YOB=1950", "REPEAT=10000000", "NUM_SEGMENTS=20", "NUM_THREADS=2",
    paste0("OUTPUTFILE=", output), paste0("ERRORFILE=", errors)
  ))
  vlm <- new(VLMInterface)
  # Ctrl-C, two seconds into the run. The shell returns at once; the signal is
  # sent from a background subshell while R is in the run.
  system(sprintf("(sleep 2; kill -INT %d) &", Sys.getpid()))
  caught <- tryCatch(quietly(vlm$LegacyRunWebVersion(config)),
                     interrupt = function(e) "interrupted")
  expect_identical(caught, "interrupted")
  expect_match(readLines(errors), "Run interrupted by the user.", fixed = TRUE, all = FALSE)
  lines <- readLines(output)
  expect_identical(tail(lines, 5), c("<RESULT>", "ERROR", "</RESULT>", "</RUN>", "</SIMULATION>"))
  expect_lt(length(grep("^0;0;1950;", lines)), 10000000)
  expect_identical(list.files(dir, pattern = "^vlm_segment_"), character())
})

test_that("an error file that is the output file under another name is refused first", {
  dir <- tempfile("legacy")
  dir.create(dir)
  output <- file.path(dir, "out.txt")
  writeLines("earlier", output)
  file.symlink(output, file.path(dir, "link.txt"))
  vlm <- new(VLMInterface)
  for (errors in c(file.path(dir, ".", "out.txt"), file.path(dir, "link.txt"))) {
    config <- legacy_config(dir, c("SEX=0", "YOB=1950", "REPEAT=2000", "NUM_SEGMENTS=2",
                                   paste0("OUTPUTFILE=", output), paste0("ERRORFILE=", errors)))
    expect_error(quietly(vlm$LegacyRunWebVersion(config)), paste0(
      "The output file '", output, "' and the error file '", errors, "' are the same file."),
      fixed = TRUE)
    expect_identical(readLines(output), "earlier")
    expect_identical(run_leftovers(dir), character())
  }
})
