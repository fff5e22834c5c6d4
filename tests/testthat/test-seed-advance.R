# The RngStream seed advance: a seed moved on by whole segment steps (four
# MRG32k3a substreams each), against R's own substream advance.

m1 <- 4294967087
m2 <- 4294944443

# As R's L'Ecuyer-CMRG .Random.seed: the kind code, then six signed integers.
as_random_seed <- function(seed) {
  c(10407L, as.integer(ifelse(seed > 2147483647, seed - 4294967296, seed)))
}
from_random_seed <- function(x) {
  value <- as.numeric(x[-1])
  ifelse(value < 0, value + 4294967296, value)
}

random_seeds <- function(count) {
  lapply(seq_len(count), function(i) {
    c(floor(stats::runif(3, 1, m1)), floor(stats::runif(3, 1, m2)))
  })
}

# (a * b) mod m for a, b below 2^32, exact in doubles: a is split in 16-bit halves.
mul_mod <- function(a, b, m) {
  ((a %/% 65536 * b) %% m * 65536 + a %% 65536 * b) %% m
}

mat_mul_mod <- function(A, B, m) {
  C <- matrix(0, 3, 3)
  for (i in 1:3) for (j in 1:3) {
    C[i, j] <- (mul_mod(A[i, 1], B[1, j], m) + mul_mod(A[i, 2], B[2, j], m) +
                mul_mod(A[i, 3], B[3, j], m)) %% m
  }
  C
}

mat_pow_mod <- function(A, n, m) {
  result <- diag(3)
  for (bit in 60:0) {  # n < 2^61, taken apart by exact subtractions
    result <- mat_mul_mod(result, result, m)
    if (n >= 2^bit) {
      result <- mat_mul_mod(result, A, m)
      n <- n - 2^bit
    }
  }
  result
}

vec_mul_mod <- function(A, v, m) {
  vapply(1:3, function(i) {
    (mul_mod(A[i, 1], v[1], m) + mul_mod(A[i, 2], v[2], m) + mul_mod(A[i, 3], v[3], m)) %% m
  }, numeric(1))
}

test_that("a seed moved on by c calls equals 4c substream steps of R's generator", {
  set.seed(20261216)
  counts <- c(0, 1, 2, 3, 17, 250)
  for (seed in random_seeds(length(counts))) {
    for (calls in counts) {
      stepped <- as_random_seed(seed)
      for (i in seq_len(4 * calls)) stepped <- parallel::nextRNGSubStream(stepped)
      expect_identical(vlm_advance_seed(seed, calls), from_random_seed(stepped),
                       label = paste(c(seed, calls), collapse = " "))
    }
  }
  # The engine's default seed: one call lands on substream 4 of 12345 six times.
  expect_identical(vlm_advance_seed(rep(12345, 6), 1),
                   c(1870130441, 490396226, 1081325149, 3685085721, 2348042618, 1094489500))
})

test_that("large counts agree with R's substream step raised to the power 4c", {
  # The columns of R's one-substream step, read off its action on unit vectors.
  step <- lapply(1:3, function(j) {
    unit <- as.numeric(1:3 == j)
    from_random_seed(parallel::nextRNGSubStream(as_random_seed(c(unit, unit))))
  })
  A1 <- sapply(step, `[`, 1:3)
  A2 <- sapply(step, `[`, 4:6)
  set.seed(76)
  counts <- c(2^40 + 3, 1e15, 2^53 - 1, 2^60 + 2^59 + 12345 * 2^20, 2^61 - 2^10)
  for (seed in random_seeds(2)) {
    for (calls in counts) {
      expected <- c(vec_mul_mod(mat_pow_mod(mat_pow_mod(A1, 4, m1), calls, m1), seed[1:3], m1),
                    vec_mul_mod(mat_pow_mod(mat_pow_mod(A2, 4, m2), calls, m2), seed[4:6], m2))
      expect_identical(vlm_advance_seed(seed, calls), expected,
                       label = format(calls, scientific = FALSE))
    }
  }
})

test_that("seed and count are checked before the engine sees them", {
  cases <- list(
    list(seed = 1:5, calls = 1, message = "seed must be six whole numbers"),
    list(seed = c(1, 2, 3, 4, 5, NA), calls = 1, message = "seed must be six whole numbers"),
    list(seed = c(-1, 2, 3, 4, 5, 6), calls = 1, message = "seed must be six whole numbers"),
    list(seed = c(2^32, 2, 3, 4, 5, 6), calls = 1, message = "seed must be six whole numbers"),
    list(seed = c(1.5, 2, 3, 4, 5, 6), calls = 1, message = "seed must be six whole numbers"),
    list(seed = as.character(1:6), calls = 1, message = "seed must be six whole numbers"),
    list(seed = 1:6, calls = -1, message = "calls must be one whole number from 0 to below 2^61"),
    list(seed = 1:6, calls = 0.5, message = "calls must be one whole number"),
    list(seed = 1:6, calls = 2^61, message = "calls must be one whole number"),
    list(seed = 1:6, calls = Inf, message = "calls must be one whole number"),
    list(seed = 1:6, calls = NA, message = "calls must be one whole number"),
    list(seed = 1:6, calls = c(1, 2), message = "calls must be one whole number")
  )
  for (case in cases) {
    expect_error(vlm_advance_seed(case$seed, case$calls), case$message, fixed = TRUE)
  }
  # The module function behind it refuses what it cannot take, whoever calls it.
  advance <- getFromNamespace("advance_rngstream_seed", "Velmora")
  expect_error(advance(1:5, 1), "needs six whole seed values", fixed = TRUE)
  expect_error(advance(1:6, -1), "needs six whole seed values", fixed = TRUE)
})
