# Paired comparisons at full speed, on the package's default tables: a run with
# one substream per person (a segment for every person) against one with one
# segment, 10^6 persons, cpd = "none", on one thread and on the cores
# available; vlm_compare() of those persons (both runs, counted by year)
# against one ordinary run of them, on one thread and on the cores available;
# then the variance of the deaths averted and life-years gained by 2100 over
# replicates, paired person by person against independent seeds, for the
# example of the vignette "Policy scenarios".
#
#   Rscript bench/bench_compare.R                   # 10^6 persons, best of 3
#   Rscript bench/bench_compare.R 200000 5 100000   # persons, repeats, persons
#                                                   # of the variance example
#
# The machine may be shared: every time is the fastest of its repeats, taken in
# turn, and the ratios are taken within one run of this script.

suppressPackageStartupMessages(library(Velmora))

args <- commandArgs(trailingOnly = TRUE)
n <- if (length(args) >= 1) as.integer(args[[1]]) else 1000000L
repeats <- if (length(args) >= 2) as.integer(args[[2]]) else 3L
example_n <- if (length(args) >= 3) as.integer(args[[3]]) else 100000L

Sys.setenv(R_USER_CACHE_DIR = tempfile("velmora-bench-cache-"))
vlm <- new(VLMInterface)
vlm$cpd_format <- "none"
policy <- vlm_scenario(vlm,
  initiation = function(sex, age, year) ifelse(year - age >= 2000, 0.5, 1),
  cessation = 1.2, from_year = 2025)

persons_of <- function(n) {
  set.seed(2025)
  data.frame(race = 0L, sex = sample(0:1, n, replace = TRUE),
             birth_cohort = sort(sample(1940:2040, n, replace = TRUE)))
}
people <- persons_of(n)
cores <- as.integer(parallelly::availableCores())

# The fastest of `repeats` rounds, each taking every expression once in turn.
in_turn <- function(...) {
  calls <- as.list(substitute(list(...)))[-1]
  times <- replicate(repeats, vapply(calls, function(call) {
    system.time(eval(call, parent.frame(3)))[["elapsed"]]
  }, 0))
  apply(matrix(times, nrow = length(calls)), 1, min)
}

cat(sprintf("One substream per person, %d persons, cpd \"none\", best of %d\n", n, repeats))
cat(sprintf("%8s %14s %14s %8s\n", "threads", "few segments", "per person", "ratio"))
for (threads in unique(c(1L, cores))) {
  # One thread: one segment; threads: the default segments, one per 8192 persons.
  few <- if (threads == 1L) 1 else NULL
  t <- in_turn(vlm_simulate(vlm, people, threads = threads, segments = few),
               vlm_simulate(vlm, people, threads = threads, segments = n))
  cat(sprintf("%8d %12.3f s %12.3f s %8.2f\n", threads, t[1], t[2], t[2] / t[1]))
}

cat(sprintf("\nvlm_compare, %d persons, years 2020-2100 (both runs, counted by year)\n", n))
cat(sprintf("%8s %14s %14s %8s\n", "threads", "one run", "comparison", "ratio"))
for (threads in unique(c(1L, cores))) {
  old <- options(mc.cores = threads)
  t <- in_turn(vlm_simulate(vlm, people, threads = threads),
               vlm_compare(vlm, policy, people, years = 2020:2100))
  options(old)
  cat(sprintf("%8d %12.3f s %12.3f s %8.2f\n", threads, t[1], t[2], t[2] / t[1]))
}

cat(sprintf(paste("\nVariance over 10 replicates of the figures by 2100, the vignette's",
                  "example at %d persons\n"), example_n))
example <- persons_of(example_n)
independent <- new(VLMInterface, policy$getConfig())
independent$rngstream_seed <- vlm_advance_seed(vlm$get_current_seeds(), 1000 * 2^49)
by_2100 <- function(scenario) {
  x <- suppressMessages(vlm_compare(vlm, scenario, example, years = 2020:2100, replicates = 10,
                                    keep_replicates = TRUE))
  v <- attr(x, "replicate_values")
  v <- v[v$year == 2100, ]
  c(deaths_averted = var(v$cumulative_deaths_averted),
    life_years_gained = var(v$cumulative_life_years_gained))
}
variance <- rbind(paired = by_2100(policy), independent = by_2100(independent))
print(signif(variance, 4))
cat(sprintf("independent / paired: deaths averted %.0f, life-years gained %.0f\n",
            variance[2, 1] / variance[1, 1], variance[2, 2] / variance[1, 2]))
