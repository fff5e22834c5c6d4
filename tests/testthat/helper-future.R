# Helpers for the tests of runs on future workers.

# Sets a future plan until the calling test ends.
local_plan <- function(strategy, ..., env = parent.frame()) {
  old <- future::plan(strategy, ...)
  do.call(on.exit, list(bquote(future::plan(.(old))), TRUE, FALSE), envir = env)
  invisible(old)
}

# The one-machine run the distributed run must equal: a fresh engine from the
# configuration list of `vlm`, with its cpd format and `segments` segments.
one_machine <- function(vlm, segments) {
  engine <- new(VLMInterface, vlm$getConfig())
  engine$cpd_format <- vlm$cpd_format
  engine$number_of_segments <- segments
  engine
}

# A population whose three person columns all vary, of `n` rows.
varied_persons <- function(n) {
  persons(race = rep(c(0, 1, 0), length.out = n), sex = rep(c(0, 0, 1), length.out = n),
          birth_cohort = rep(c(1950, 1951, 1952, 1950), length.out = n))
}

# A path for a dataset folder (not created) that is removed when the calling
# test ends.
local_dataset_path <- function(env = parent.frame()) {
  path <- tempfile("dataset-")
  do.call(on.exit, list(bquote(unlink(.(path), recursive = TRUE)), TRUE, FALSE), envir = env)
  path
}

# The rows (from 1) of segments `k` of a run of n persons in S segments.
segment_rows <- function(n, S, k) {
  sizes <- rep(c(n %/% S + 1, n %/% S), c(n %% S, S - n %% S))
  starts <- cumsum(c(0, sizes))
  as.integer(unlist(lapply(sort(k), function(j) starts[j] + seq_len(sizes[j]))))
}

# The columns of a result as a plain data frame, as a dataset reads them back.
plain_frame <- function(result) {
  structure(lapply(result, identity), class = "data.frame",
            row.names = .set_row_names(nrow(result)))
}

# `frame` with compact row names, as a run builds its result.
renumbered <- function(frame) {
  rownames(frame) <- NULL
  frame
}

# Variants of `good` (12 rows) that a population run refuses, each for another
# reason: a missing column, a sex, a birth cohort above 2100, a missing race, a
# race and a year of birth the tables lack, race 1 with sex 1.
bad_person_frames <- function(good) {
  list(
    data.frame(race = 0L, birth_cohort = 1950L, note = "a"),
    local({ p <- good; p$sex[12] <- 2L; p }),
    local({ p <- good; p$birth_cohort[12] <- 2101L; p }),
    local({ p <- good; p$race[12] <- NA; p }),
    local({ p <- good; p$race[12] <- 2L; p }),
    local({ p <- good; p$birth_cohort[12] <- 1949L; p }),
    local({ p <- good; p$race[12] <- 1L; p$sex[12] <- 1L; p })
  )
}
