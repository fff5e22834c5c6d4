# Progress of the engine's population runs through progressr: persons reported
# between segments and inside long segments, only when the user asked.

# The progression conditions `expr` signals, as a data frame of type and amount.
progressions <- function(expr) {
  seen <- list()
  withCallingHandlers(expr, progression = function(p) {
    seen[[length(seen) + 1L]] <<- data.frame(
      type = p$type, amount = if (is.null(p$amount)) NA_real_ else as.numeric(p$amount),
      steps = if (is.null(p$steps)) NA_real_ else as.numeric(p$steps)
    )
  })
  do.call(rbind, c(list(data.frame(type = character(), amount = numeric(), steps = numeric())),
                   seen))
}

# The same, with progress asked for (a handler that shows nothing).
progress_of <- function(expr) {
  progressr::with_progress(progressions(expr), handlers = progressr::handler_void())
}

local_progress_enabled <- function(env = parent.frame()) {
  old <- options(progressr.enable = TRUE)
  do.call(on.exit, list(bquote(options(.(old))), TRUE, FALSE), envir = env)
}

test_that("a run asked for progress reports every person, at most about a hundred times", {
  local_progress_enabled()
  people <- varied_persons(1000)
  cases <- list(
    list(segments = 1L, file = FALSE, updates = 1L),
    list(segments = 7L, file = FALSE, updates = 7L),
    # A thousand one-row segments report every tenth person.
    list(segments = 1000L, file = FALSE, updates = 100L),
    list(segments = 7L, file = TRUE, updates = 7L)
  )
  for (case in cases) {
    vlm <- run_engine("legacy_random")
    vlm$number_of_segments <- case$segments
    output <- if (case$file) tempfile(fileext = ".txt") else ""
    seen <- progress_of(quiet(vlm$runSimFromDataFrame(people, output)))
    label <- paste(case$segments, "segments", if (case$file) "to a file" else "in memory")
    expect_identical(seen$type[1], "initiate", label = label)
    expect_identical(seen$steps[1], 1000, label = label)
    updates <- seen[seen$type == "update", ]
    expect_identical(nrow(updates), case$updates, label = label)
    expect_identical(sum(updates$amount), 1000, label = label)
  }
})

test_that("nothing is reported when progress was not asked for", {
  local_progress_enabled()
  vlm <- run_engine("legacy_random")
  vlm$number_of_segments <- 5L
  people <- varied_persons(100)
  seen <- progressions(reference <- vlm$runSimFromDataFrame(people))
  expect_identical(nrow(seen), 0L)
  expect_identical(nrow(progressions(vlm$runSimFromFixedValues(50L, 0L, 0L, 1950L))), 0L)
  # Asking changes nothing in the histories.
  asked <- progressr::with_progress(vlm$runSimFromDataFrame(people),
                                    handlers = progressr::handler_void())
  expect_identical(asked, reference)
})

test_that("a run in a session without progressr leaves it unloaded", {
  script <- tempfile(fileext = ".R")
  on.exit(unlink(script))
  writeLines(c(
    "suppressPackageStartupMessages(library(Velmora))",
    "vlm <- new(VLMInterface)",
    "result <- vlm$runSimFromDataFrame(data.frame(race = 0L, sex = 0L, birth_cohort = 1950L))",
    "cat(nrow(result), isNamespaceLoaded('progressr'))"
  ), script)
  libs <- paste0("R_LIBS=", paste(.libPaths(), collapse = .Platform$path.sep))
  output <- system2(file.path(R.home("bin"), "Rscript"), shQuote(script), stdout = TRUE,
                    env = libs)
  expect_identical(tail(output, 1L), "1 FALSE")
})

test_that("an error of a progress handler stops the run and leaves the engine usable", {
  local_progress_enabled()
  vlm <- run_engine("legacy_random")
  vlm$number_of_segments <- 5L
  people <- varied_persons(100)
  reference <- vlm$runSimFromDataFrame(people)
  broken <- function(p) if (identical(p$type, "update")) stop("the bar broke")
  expect_error(
    progressr::with_progress(
      withCallingHandlers(vlm$runSimFromDataFrame(people), progression = broken),
      handlers = progressr::handler_void()
    ),
    "the bar broke", fixed = TRUE
  )
  expect_identical(vlm$runSimFromDataFrame(people), reference)
})

test_that("inside a run on future workers only the segments are counted", {
  local_progress_enabled()
  local_plan(future::sequential)
  # A chunk runs on the cores the worker may use: on one, each segment ends on its own.
  old <- options(mc.cores = 1L)
  on.exit(options(old), add = TRUE)
  vlm <- run_engine("legacy_random")
  seen <- progress_of(vlm_run_future(vlm, varied_persons(100), segments = 4))
  expect_identical(seen$type, c("initiate", rep("update", 4), "finish"))
  expect_identical(seen$steps[1], 4)
  # The request of a fixed cohort is checked by a run of one person, unseen.
  seen <- progress_of(vlm_run_future_fixed(vlm, 50, 0, 0, 1950, segments = 3))
  expect_identical(seen$type, c("initiate", rep("update", 3), "finish"))
})
