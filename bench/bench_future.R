# Runs on future workers against the one-machine run: 2 x 10^6 persons on the
# package's default tables, the one-machine runSimFromDataFrame with S segments
# against vlm_run_future with plan(multisession, workers = 2) and the same S.
# Reports the speed-up, the overhead of a segment and the caller's memory.
# Each case runs in its own R process (so that its peak memory is its own),
# alternating one-machine and future runs, `repeats` times; the figures are
# medians.
#
#   Rscript bench/bench_future.R                  # 2e6 persons, 8 segments, 3 repeats
#   Rscript bench/bench_future.R 500000 8 2       # persons, segments, repeats
#
# Memory: the caller's peak resident size during the run (VmHWM, reset just
# before it) and R's heap peak (gc "max used"). Segment overhead: with
# plan(sequential), the time a run of 2 x 10^5 persons gains per extra segment
# (a fresh engine and a table load on the worker, and the dispatch); latency:
# the time of a two-person run on the warm multisession workers.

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

# One timed run in this process: seconds, peak RSS, R heap peak, and a
# checksum of the result so that the two kinds of run can be compared.
run_case <- function(kind, n, segments) {
  vlm <- engine()
  people <- population(vlm$get_data_shape(), n)
  if (kind == "future") {
    plan(multisession, workers = 2)
    start <- system.time(vlm_run_future(vlm, people[1:2, ], segments = 2))[["elapsed"]]
  } else {
    vlm$number_of_segments <- segments
    start <- 0
  }
  invisible(gc(reset = TRUE))
  reset_peak_rss()
  before <- status_mb("VmRSS")
  elapsed <- system.time({
    result <- if (kind == "future") {
      vlm_run_future(vlm, people, segments = segments)
    } else {
      vlm$runSimFromDataFrame(people)
    }
  })[["elapsed"]]
  peak <- status_mb("VmHWM")
  heap <- sum(gc()[, 6])
  latency <- if (kind == "future") {
    system.time(vlm_run_future(vlm, people[1:2, ], segments = 2))[["elapsed"]]
  } else {
    NA
  }
  checksum <- digest_result(result)
  cat(sprintf("%s\t%.3f\t%.0f\t%.0f\t%.0f\t%.3f\t%.3f\t%s\n", kind, elapsed, before, peak,
              heap, start, latency, checksum))
}

digest_result <- function(result) {
  path <- tempfile()
  on.exit(unlink(path))
  saveRDS(result, path, compress = FALSE)
  unname(tools::md5sum(path))
}

# Seconds per extra segment under plan(sequential).
segment_overhead <- function() {
  vlm <- engine()
  people <- population(vlm$get_data_shape(), 200000L)
  plan(sequential)
  time <- function(S) system.time(vlm_run_future(vlm, people, segments = S))[["elapsed"]]
  time(1)  # warm-up: tables in the page cache
  few <- median(replicate(3, time(1)))
  many <- median(replicate(3, time(33)))
  cat(sprintf("overhead\t%.4f\t%.3f\t%.3f\n", (many - few) / 32, few, many))
}

args <- commandArgs(trailingOnly = TRUE)
if (length(args) >= 1 && args[[1]] == "--case") {
  if (args[[2]] == "overhead") segment_overhead() else
    run_case(args[[2]], as.integer(args[[3]]), as.integer(args[[4]]))
  quit(save = "no")
}

n <- if (length(args) >= 1) as.integer(args[[1]]) else 2000000L
segments <- if (length(args) >= 2) as.integer(args[[2]]) else 8L
repeats <- if (length(args) >= 3) as.integer(args[[3]]) else 3L
rscript <- file.path(R.home("bin"), "Rscript")
case <- function(...) {
  line <- tail(system2(rscript, c(script, "--case", ...), stdout = TRUE), 1)
  strsplit(line, "\t", fixed = TRUE)[[1]]
}

cat(sprintf("Persons: %d, segments: %d, repeats: %d, cores: %d, load: %s\n", n, segments,
            repeats, parallel::detectCores(), paste(readLines("/proc/loadavg"), collapse = "")))
cat(sprintf("%-12s %8s %8s %8s %9s %10s %10s  %s\n", "run", "seconds", "RSS MB", "peak MB",
            "heap MB", "workers s", "latency s", "result md5"))
rows <- list()
for (r in seq_len(repeats)) {
  for (kind in c("one-machine", "future")) {
    fields <- case(kind, n, segments)
    rows[[length(rows) + 1]] <- fields
    cat(sprintf("%-12s %8s %8s %8s %9s %10s %10s  %s\n", fields[1], fields[2], fields[3],
                fields[4], fields[5], if (kind == "future") fields[6] else "",
                if (kind == "future") fields[7] else "", fields[8]))
  }
}
seconds <- function(kind) {
  as.numeric(vapply(Filter(function(f) f[1] == kind, rows), `[`, "", 2))
}
one <- median(seconds("one-machine"))
distributed <- median(seconds("future"))
cat(sprintf("Median seconds: one-machine %.2f, future %.2f; speed-up %.2f\n", one, distributed,
            one / distributed))
identical_results <- length(unique(vapply(rows, `[`, "", 8))) == 1L
cat("Identical results:", identical_results, "\n")
overhead <- case("overhead")
cat(sprintf(paste0("Segment overhead (plan(sequential), 2e5 persons): %.1f ms per segment ",
                   "(%.2f s with 1 segment, %.2f s with 33)\n"),
            1000 * as.numeric(overhead[2]), as.numeric(overhead[3]), as.numeric(overhead[4])))
