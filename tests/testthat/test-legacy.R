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
  out <- capture.output(result <- vlm$LegacyRunWebVersion(config))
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
