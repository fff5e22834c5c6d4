# Runs on future workers against the one-machine run: 2 x 10^6 persons on the
# package's default tables, the one-machine runSimFromDataFrame with S segments
# against vlm_run_future with plan(multisession, workers = 2) and the same S.
# Reports the speed-up, the overheads and the caller's memory. Each case runs
# in its own R process (so that its peak memory is its own), alternating
# one-machine and future runs, `repeats` times; the figures are medians.
#
#   Rscript bench/bench_future.R                  # 2e6 persons, 8 segments, 3 repeats
#   Rscript bench/bench_future.R 500000 8 2       # persons, segments, repeats
#   Rscript bench/bench_future.R 2000000 8 3 /other/library
#       # also runs the future case with the package installed in /other/library
#       # (another version), side by side
#
# Future runs, timed in the same process:
#   cold: plan(multisession, workers = 2) and the first run: starting the two
#         workers, loading the package on them, and the run. A user pays this
#         once per session.
#   warm: the next run on the same workers, what every further run costs. The
#         speed-up is that of the warm run; the cold one is shown beside it.
# Memory: the caller's peak resident size during the warm run (VmHWM, reset just
# before it) and R's heap peak (gc "max used"). Preparation ("prep s"): the
# warm run's time on the caller before its first future is created (checks,
# chunks), to set beside the one-machine run. Overheads: the latency of a
# two-person run on the warm workers (the fixed cost of a call: checks, one
# chunk per worker, the round trip); the time of a one-person one-machine run
# (mostly reading the tables); and, with plan(sequential), the time a run of
# 2 x 10^5 persons gains per extra segment.
#
# Dispatch, with plan(multisession, workers = 4), R's default sockets and with
# options(socketOptions = "no-delay") set before plan(): the latency of a call
# of one one-person chunk, of one of four one-person chunks, and what each
# future beyond the first adds.
#
# Dataset: the warm future run written to a dataset folder instead of
# returned: its time, the caller's peak memory, the largest peak of a worker
# (each worker's VmHWM after its chunk), and the files and bytes written.

suppressPackageStartupMessages({
  library(Velmora)
  library(future)
})

script <- sub("^--file=", "", grep("^--file=", commandArgs(FALSE), value = TRUE))
source(file.path(dirname(script), "bench_r_helpers.R"))

engine <- function() {
  vlm <- new(VLMInterface)
  vlm$num_threads <- 1L
  vlm$cpd_format <- "sparse"
  vlm
}

seconds_of <- function(expr) system.time(expr)[["elapsed"]]

# `expr` timed, and the seconds from its start until its first future was
# created (NA when it created none).
timed_with_launch <- function(expr) {
  mark <- new.env()
  suppressMessages(trace("future", print = FALSE, where = asNamespace("future"), bquote(
    if (is.null(.(mark)$first)) assign("first", proc.time()[[3]], envir = .(mark))
  )))
  on.exit(suppressMessages(untrace("future", where = asNamespace("future"))))
  start <- proc.time()[[3]]
  force(expr)
  c(seconds = proc.time()[[3]] - start,
    launch = if (is.null(mark$first)) NA else mark$first - start)
}

# One timed run in this process: seconds, RSS before, peak RSS, R heap peak,
# the cold seconds, the latency and the preparation (future runs), and a
# checksum of the result so that the kinds of run can be compared.
run_case <- function(kind, n, segments) {
  vlm <- engine()
  people <- population(vlm$get_data_shape(), n)
  cold <- latency <- NA
  if (kind == "future") {
    cold <- seconds_of({
      plan(multisession, workers = 2)
      vlm_run_future(vlm, people, segments = segments)
    })
  } else {
    vlm$number_of_segments <- segments
  }
  invisible(gc(reset = TRUE))
  reset_peak_rss()
  before <- status_mb("VmRSS")
  times <- timed_with_launch({
    result <- if (kind == "future") {
      vlm_run_future(vlm, people, segments = segments)
    } else {
      vlm$runSimFromDataFrame(people)
    }
  })
  peak <- status_mb("VmHWM")
  heap <- sum(gc()[, 6])
  if (kind == "future") {
    latency <- median(replicate(3, seconds_of(vlm_run_future(vlm, people[1:2, ],
                                                             segments = 2))))
  }
  cat(sprintf("%s\t%.3f\t%.0f\t%.0f\t%.0f\t%.3f\t%.3f\t%.3f\t%s\n", kind, times[["seconds"]],
              before, peak, heap, cold, latency, times[["launch"]], digest_result(result)))
}

# Latencies of calls of one and of `workers` one-person chunks on warm
# multisession workers, with R's default sockets or with no-delay.
dispatch_case <- function(workers, no_delay) {
  if (no_delay) options(socketOptions = "no-delay")
  vlm <- engine()
  vlm$cpd_format <- "none"
  people <- population(vlm$get_data_shape(), workers)
  plan(multisession, workers = workers)
  call <- function(k) seconds_of(vlm_run_future(vlm, people[seq_len(k), ], segments = k))
  call(workers)  # warm-up: the package and the tables on every worker
  one <- median(replicate(7, call(1)))
  all <- median(replicate(7, call(workers)))
  cat(sprintf("dispatch\t%.4f\t%.4f\t%.4f\n", one, all, (all - one) / (workers - 1)))
}

# The warm future run into a dataset folder: seconds, the caller's peak RSS,
# the largest worker peak RSS, files and bytes written.
dataset_case <- function(n, segments) {
  vlm <- engine()
  people <- population(vlm$get_data_shape(), n)
  plan(multisession, workers = 2)
  vlm_run_future(vlm, people[seq_len(2 * segments), ], segments = segments)
  folder <- tempfile("bench-dataset-")
  on.exit(unlink(folder, recursive = TRUE))
  worker_peak <- function(r) status_mb("VmHWM")
  invisible(gc(reset = TRUE))
  reset_peak_rss()
  peaks <- NULL
  elapsed <- seconds_of({
    peaks <- vlm_run_future(vlm, people, segments = segments, dataset = folder,
                            summarise = worker_peak, combine = function(v) unlist(v))
  })
  caller <- status_mb("VmHWM")
  files <- list.files(folder, pattern = "[.]parquet$", full.names = TRUE)
  cat(sprintf("dataset\t%.3f\t%.0f\t%.0f\t%d\t%.0f\n", elapsed, caller, max(peaks),
              length(files), sum(file.size(files))))
}

digest_result <- function(result) {
  path <- tempfile()
  on.exit(unlink(path))
  saveRDS(result, path, compress = FALSE)
  unname(tools::md5sum(path))
}

# The fixed costs on one machine: a one-person run (reading the tables), and
# seconds per extra segment under plan(sequential).
overheads <- function() {
  vlm <- engine()
  people <- population(vlm$get_data_shape(), 200000L)
  vlm$number_of_segments <- 1L
  one <- median(replicate(5, seconds_of(vlm$runSimFromDataFrame(people[1, ]))))
  plan(sequential)
  time <- function(S) seconds_of(vlm_run_future(vlm, people, segments = S))
  time(1)  # warm-up: tables in the page cache
  few <- median(replicate(3, time(1)))
  many <- median(replicate(3, time(33)))
  cat(sprintf("overhead\t%.4f\t%.4f\t%.3f\t%.3f\n", one, (many - few) / 32, few, many))
}

args <- commandArgs(trailingOnly = TRUE)
if (length(args) >= 1 && args[[1]] == "--case") {
  switch(args[[2]],
         overhead = overheads(),
         dispatch = dispatch_case(as.integer(args[[3]]), as.logical(args[[4]])),
         dataset = dataset_case(as.integer(args[[3]]), as.integer(args[[4]])),
         run_case(args[[2]], as.integer(args[[3]]), as.integer(args[[4]])))
  quit(save = "no")
}

n <- if (length(args) >= 1) as.integer(args[[1]]) else 2000000L
segments <- if (length(args) >= 2) as.integer(args[[2]]) else 8L
repeats <- if (length(args) >= 3) as.integer(args[[3]]) else 3L
other <- if (length(args) >= 4) normalizePath(args[[4]], mustWork = TRUE) else NULL
rscript <- file.path(R.home("bin"), "Rscript")
libraries <- paste(normalizePath(.libPaths(), mustWork = FALSE), collapse = .Platform$path.sep)
# A case in a fresh process; `library` first in its library paths when given.
case <- function(..., library = NULL) {
  env <- paste0("R_LIBS=", paste(c(library, libraries), collapse = .Platform$path.sep))
  line <- tail(system2(rscript, c(script, "--case", ...), stdout = TRUE, env = env), 1)
  strsplit(line, "\t", fixed = TRUE)[[1]]
}

cat(sprintf("Persons: %d, segments: %d, repeats: %d, cores: %d, load: %s\n", n, segments,
            repeats, parallel::detectCores(), paste(readLines("/proc/loadavg"), collapse = "")))
if (!is.null(other)) cat("future (other):", other, "\n")
cat(sprintf("%-15s %8s %8s %8s %9s %8s %10s %7s  %s\n", "run", "seconds", "RSS MB", "peak MB",
            "heap MB", "cold s", "latency s", "prep s", "result md5"))
kinds <- list(list(label = "one-machine", kind = "one-machine", library = NULL),
              list(label = "future", kind = "future", library = NULL))
if (!is.null(other)) {
  kinds[[3]] <- list(label = "future (other)", kind = "future", library = other)
}
rows <- list()
for (r in seq_len(repeats)) {
  for (k in kinds) {
    fields <- case(k$kind, n, segments, library = k$library)
    fields[1] <- k$label
    rows[[length(rows) + 1]] <- fields
    shown <- ifelse(fields == "NA", "", fields)
    cat(sprintf("%-15s %8s %8s %8s %9s %8s %10s %7s  %s\n", shown[1], shown[2], shown[3],
                shown[4], shown[5], shown[6], shown[7], shown[8], shown[9]))
  }
}
column <- function(label, i) {
  median(as.numeric(vapply(Filter(function(f) f[1] == label, rows), `[`, "", i)))
}
one <- column("one-machine", 2)
for (label in setdiff(vapply(kinds, `[[`, "", "label"), "one-machine")) {
  cat(sprintf(paste0("%s, medians: warm %.2f s (speed-up %.2f), cold %.2f s (speed-up %.2f),",
                     " latency %.3f s, preparation %.3f s (%.1f%% of one-machine);",
                     " one-machine %.2f s\n"),
              label, column(label, 2), one / column(label, 2), column(label, 6),
              one / column(label, 6), column(label, 7), column(label, 8),
              100 * column(label, 8) / one, one))
}
cat("Identical results:", length(unique(vapply(rows, `[`, "", 9))) == 1L, "\n")
print_overhead <- function(label, library) {
  fields <- as.numeric(case("overhead", library = library)[-1])
  cat(sprintf(paste0("%s: one-person run %.1f ms; plan(sequential), 2e5 persons: %.1f ms per ",
                     "extra segment (%.2f s with 1 segment, %.2f s with 33)\n"),
              label, 1000 * fields[1], 1000 * fields[2], fields[3], fields[4]))
}
print_overhead("Overheads", NULL)
if (!is.null(other)) print_overhead("Overheads (other)", other)

print_dispatch <- function(label, library) {
  for (no_delay in c(FALSE, TRUE)) {
    fields <- as.numeric(case("dispatch", 4, no_delay, library = library)[-1])
    cat(sprintf(paste0("%s, multisession x4, %s: one chunk %.1f ms, four chunks %.1f ms, ",
                       "%.1f ms per future beyond the first\n"),
                label, if (no_delay) "socket no-delay" else "default sockets",
                1000 * fields[1], 1000 * fields[2], 1000 * fields[3]))
  }
}
print_dispatch("Dispatch", NULL)
if (!is.null(other)) print_dispatch("Dispatch (other)", other)
fields <- as.numeric(case("dataset", n, segments)[-1])
cat(sprintf(paste0("Dataset run (multisession x2, %d persons): %.2f s, caller peak %.0f MB, ",
                   "worker peak %.0f MB, %.0f files, %.1f MB written\n"),
            n, fields[1], fields[2], fields[3], fields[4], fields[5] / 2^20))
