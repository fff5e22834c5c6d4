mt_defaults <- c(1898587603, 1468371936, 1551308340, 1590227640)

test_that("a fresh engine uses the default RngStream seed", {
  vlm <- new(VLMInterface)
  expect_identical(vlm$rng_strategy, "RngStream")
  expect_identical(vlm$mt_seeds, numeric())
  expect_identical(vlm$rngstream_seed, numeric())
  expect_identical(vlm$get_current_seeds(), rep(12345, 6))
})

test_that("switching to MersenneTwister lowers segments and threads with notes", {
  vlm <- new(VLMInterface)
  vlm$number_of_segments <- 4L
  notes <- collect_messages(vlm$rng_strategy <- "MersenneTwister")
  expect_identical(notes, c(
    "Resetting number_of_segments to 1 for MersenneTwister RNG.\n",
    "Resetting num_threads to 1 for MersenneTwister RNG (single-threaded only).\n"
  ))
  expect_identical(c(vlm$number_of_segments, vlm$num_threads), c(1L, 1L))

  vlm <- new(VLMInterface)
  notes <- collect_messages(vlm$rng_strategy <- "MersenneTwister")
  expect_identical(notes,
                   "Resetting num_threads to 1 for MersenneTwister RNG (single-threaded only).\n")
  expect_identical(c(vlm$number_of_segments, vlm$num_threads), c(-1L, 1L))
  expect_identical(vlm$get_current_seeds(), mt_defaults)

  expect_identical(collect_messages(vlm$rng_strategy <- "RngStream"), character())
  expect_identical(vlm$num_threads, 1L)
})

test_that("unknown strategy names are refused, case included", {
  vlm <- new(VLMInterface)
  expect_error(vlm$rng_strategy <- "mersennetwister",
               "Invalid RNG strategy. Must be 'RngStream' or 'MersenneTwister'", fixed = TRUE)
  expect_identical(vlm$rng_strategy, "RngStream")
})

test_that("mt_seeds needs four finite values and keeps those read before a bad one", {
  vlm <- new(VLMInterface)
  suppressMessages(vlm$rng_strategy <- "MersenneTwister")
  expect_error(vlm$mt_seeds <- 1:3, paste(
    "MersenneTwister requires exactly 4 seeds (one for each stream: initiation, cessation,",
    "life table, individual). Provided: 3"), fixed = TRUE)
  expect_identical(vlm$mt_seeds, numeric())
  vlm$mt_seeds <- c(-1, 2.5, 3, 4)
  expect_identical(vlm$mt_seeds, c(-1, 2.5, 3, 4))
  for (bad in list(c(1, 2, NA, 4), c(1, 2, Inf, 4), c(1, 2, NaN, 4))) {
    expect_error(vlm$mt_seeds <- bad,
                 "MersenneTwister seeds must be finite numeric values (no NA/NaN/Inf).",
                 fixed = TRUE)
    expect_identical(vlm$mt_seeds, c(1, 2))
    expect_identical(vlm$get_current_seeds(), mt_defaults)
  }
})

test_that("rngstream_seed keeps the low 32 bits of each truncated value", {
  vlm <- new(VLMInterface)
  vlm$rngstream_seed <- c(-1, 4294967296, 12345.9, NA, 1e300, 4294967297.7)
  expect_identical(vlm$rngstream_seed, c(4294967295, 0, 12345, 0, 0, 1))
  expect_identical(vlm$get_current_seeds(), c(4294967295, 0, 12345, 0, 0, 1))
  expect_error(vlm$rngstream_seed <- 1:5,
               "RngStream requires a seed vector with exactly 6 elements) Provided: 5",
               fixed = TRUE)
  expect_identical(vlm$rngstream_seed, c(4294967295, 0, 12345, 0, 0, 1))
})

test_that("reset_seeds_to_defaults stores the defaults of the current strategy only", {
  vlm <- new(VLMInterface)
  vlm$rngstream_seed <- 1:6
  suppressMessages(vlm$rng_strategy <- "MersenneTwister")
  vlm$reset_seeds_to_defaults()
  expect_identical(vlm$mt_seeds, mt_defaults)
  expect_identical(vlm$rngstream_seed, as.numeric(1:6))
  vlm$rng_strategy <- "RngStream"
  vlm$reset_seeds_to_defaults()
  expect_identical(vlm$rngstream_seed, rep(12345, 6))
})

test_that("fingerprints of the default seeds match the reference states and draws", {
  vlm <- fixture_engine()
  expected <- c(
    rep(12345, 6),
    870504860, 2641697727, 884013853, 339352413, 2374306706, 3651603887,
    460387934, 1532391390, 877287553, 120103512, 2153115941, 335837774,
    3775110060, 3208296044, 1257177538, 378684317, 2867112178, 2201306083
  )
  expect_identical(vlm$get_rng_state_fingerprint(), expected)
  expect_identical(vlm$get_rng_state_fingerprint(), expected)

  suppressMessages(vlm$rng_strategy <- "MersenneTwister")
  fingerprint <- vlm$get_rng_state_fingerprint()
  expect_length(fingerprint, 12)
  expect_equal(fingerprint[1:4],
               c(0.4742748475340835, 0.7110995202583958, 0.6849682206951473,
                 0.6629891713762165), tolerance = 1e-15)
  expect_identical(fingerprint[1], 2036994959 / 4294967295)
  expect_identical(vlm$get_rng_state_fingerprint(), fingerprint)
  vlm$reset_seeds_to_defaults()
  expect_identical(vlm$get_rng_state_fingerprint(), fingerprint)
})

test_that("stored seeds reach the strategy after conversion", {
  vlm <- fixture_engine()
  vlm$rngstream_seed <- c(1, 2, 3, 4, 5, 6)
  expect_identical(vlm$get_rng_state_fingerprint()[1:6], c(1, 2, 3, 4, 5, 6))

  suppressMessages(vlm$rng_strategy <- "MersenneTwister")
  fingerprint_of <- function(seeds) {
    vlm$mt_seeds <- seeds
    vlm$get_rng_state_fingerprint()
  }
  reference <- fingerprint_of(c(2, 3, 3, 4))
  # Halves round away from zero; only the low 32 bits count.
  expect_identical(fingerprint_of(c(1.5, 2.5, 3, 4)), reference)
  expect_identical(fingerprint_of(c(4294967298, 3.4, 3, 4)), reference)
  expect_false(identical(fingerprint_of(c(2, 3, 3, 5))[10:12], reference[10:12]))
  expect_identical(fingerprint_of(c(2, 3, 3, 5))[1:9], reference[1:9])

  for (bad in list(c(-1, 2, 3, 4), c(1, 2, 3, -0.4))) {
    vlm$mt_seeds <- bad
    expect_error(vlm$get_rng_state_fingerprint(),
                 "Invalid MersenneTwister seed (must be finite and non-negative).", fixed = TRUE)
  }
})

test_that("the fingerprint needs the tables and reports a missing one", {
  vlm <- new(VLMInterface)
  vlm$input_data_folder <- file.path(tempdir(), "no-tables-here")
  expect_error(vlm$get_rng_state_fingerprint(), paste0(
    "Input file does not exist: ", file.path(tempdir(), "no-tables-here"),
    "/smok/initiation.csv"), fixed = TRUE)
})

test_that("an RngStream seed of six zeros is refused wherever a seed enters", {
  # From state zero the generator never moves: every draw would be the same number.
  zero_message <- paste(
    "RngStream seed values must not all be zero (after truncation to unsigned 32-bit",
    "integers): the generator would then give the same number for every draw."
  )
  zero_seeds <- list(rep(0, 6), c(0, 0, 0, 4294967296, 0, 0), rep(NA, 6), c(0.5, 0, 0, 0, 0, NaN))
  vlm <- new(VLMInterface)
  vlm$rngstream_seed <- 1:6
  for (seeds in zero_seeds) {
    expect_error(vlm$rngstream_seed <- seeds, zero_message, fixed = TRUE)
    expect_error(vlm$useConfig(list(seeds = seeds)), zero_message, fixed = TRUE)
    expect_error(new(VLMInterface, list(seeds = seeds)), zero_message, fixed = TRUE)
    expect_identical(vlm$rngstream_seed, as.numeric(1:6))
  }
  # NA and NaN count as 0, but other values may be zero.
  vlm$rngstream_seed <- c(NA, NaN, 0, 0, 0, 1)
  expect_identical(vlm$rngstream_seed, c(0, 0, 0, 0, 0, 1))
})
