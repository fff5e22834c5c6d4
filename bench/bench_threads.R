# Threads against the machine's own capacity: vlm_simulate() of 10^7 persons on
# the package's default tables with cpd = "none", on T threads against one
# thread, for T = 2, 4 and the cores this process may use; beside it, what the
# machine gives T independent R processes of n/T persons each, started
# together and timed from the common start to the last end (each runs the same
# one-thread vlm_simulate()). The share of that capacity the threads reach is
# the figure to watch (the goal is 0.85 or more at every T). Then, on one
# thread, "runs" and "sparse" against "none", and one thread of vlm_simulate()
# against runSimFromDataFrame() with the same segments.
#
#   Rscript bench/bench_threads.R                 # 10^7 persons, best of 3
#   Rscript bench/bench_threads.R 2000000 5       # persons, repeats
#
# The machine may be shared: every figure is the fastest of its repeats, and
# the ratios are taken within one run of this script.

suppressPackageStartupMessages(library(Velmora))

script <- sub("^--file=", "", grep("^--file=", commandArgs(FALSE), value = TRUE))
source(file.path(dirname(script), "bench_r_helpers.R"))

engine <- function() {
  vlm <- new(VLMInterface)
  if (!file.exists(file.path(vlm$input_data_folder, vlm$initiation_filename))) {
    stop("the default tables are not installed: ", vlm$input_data_folder)
  }
  vlm$num_threads <- 1L
  vlm$cpd_format <- "none"
  vlm
}

seconds_of <- function(expr) system.time(expr)[["elapsed"]]
fastest <- function(repeats, expr) {
  expr <- substitute(expr)
  min(vapply(seq_len(repeats), function(i) seconds_of(eval(expr, parent.frame(3))), 0))
}

args <- commandArgs(trailingOnly = TRUE)
if (length(args) >= 1 && args[[1]] == "--capacity") {
  capacity_process(as.integer(args[[2]]), args[[3]], args[[4]], args[[5]])
  quit(save = "no")
}

n <- if (length(args) >= 1) as.integer(args[[1]]) else 10000000L
repeats <- if (length(args) >= 2) as.integer(args[[2]]) else 3L
vlm <- engine()
people <- population(vlm$get_data_shape(), n)
cores <- as.integer(parallelly::availableCores())
counts <- unique(c(2L, 4L, cores))
counts <- counts[counts <= cores]

cat(sprintf("vlm_simulate, %d persons, cpd \"none\", default tables, %d cores available, best of %d\n",
            n, cores, repeats))
one <- fastest(repeats, vlm_simulate(vlm, people, threads = 1))
cat(sprintf("%8s %10s %9s %12s %10s %9s\n", "threads", "seconds", "speed-up", "capacity s",
            "capacity", "share"))
cat(sprintf("%8d %10.3f %9.2f %12s %10s %9s\n", 1L, one, 1, "", "", ""))
for (threads in counts) {
  took <- fastest(repeats, vlm_simulate(vlm, people, threads = threads))
  machine <- min(vapply(seq_len(repeats), function(i) capacity(n, threads, script), 0))
  cat(sprintf("%8d %10.3f %9.2f %12.3f %10.2f %9.2f\n", threads, took, one / took, machine,
              one / machine, machine / took))
}

cat("\nOne thread, by cpd format\n")
formats <- c(none = one)
for (format in c("runs", "sparse")) {
  formats[[format]] <- fastest(repeats, vlm_simulate(vlm, people, threads = 1, cpd = format))
}
for (format in names(formats)) {
  cat(sprintf("%8s %10.3f s %6.2f x none\n", format, formats[[format]],
              formats[[format]] / formats[["none"]]))
}

cat("\nOne thread against runSimFromDataFrame, the same segments, taken in turn\n")
vlm$number_of_segments <- as.integer(Velmora:::default_segment_count(n))
times <- replicate(repeats, c(
  frame = seconds_of(vlm$runSimFromDataFrame(people)),
  simulate = seconds_of(vlm_simulate(vlm, people, threads = 1))
))
frame <- min(times["frame", ])
simulate <- min(times["simulate", ])
cat(sprintf("%20s %10.3f s\n%20s %10.3f s (%.2f x)\n", "runSimFromDataFrame", frame,
            "vlm_simulate", simulate, simulate / frame))
