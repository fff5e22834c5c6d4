# Where a segment's random streams start: the RngStream seed moved on as the
# engine moves a segment's strategy, by whole segment steps of four substreams.

vlm_advance_seed <- function(seed, calls) {
  if (!is.numeric(seed) || length(seed) != 6L || anyNA(seed) ||
      any(seed < 0 | seed > 4294967295 | seed != floor(seed))) {
    stop("seed must be six whole numbers from 0 to 4294967295", call. = FALSE)
  }
  if (!is.numeric(calls) || length(calls) != 1L || is.na(calls) || calls < 0 ||
      calls >= 2^61 || calls != floor(calls)) {
    stop("calls must be one whole number from 0 to below 2^61", call. = FALSE)
  }
  advance_rngstream_seed(as.numeric(seed), as.numeric(calls))
}
