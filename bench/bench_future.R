# Runs on future workers against the one-machine run, on the package's
# default tables, with the recipe the documentation gives
# (options(socketOptions = "no-delay") before plan()):
#
# Speed: 10^7 persons, cpd "none", "runs" and "sparse", the persons' own
# segment count.
#   one thread   vlm_simulate(threads = 1), the one-machine one-thread run;
#   capacity     what the machine gives W independent R processes of n / W
#                persons each, started together (see bench_r_helpers.R);
#   multisession vlm_run_future() with plan(multisession, workers = W);
#   multicore    the same with plan(multicore, workers = W).
# Each figure is the fastest of `repeats` (the workers warm: the package and
# the tables loaded by a first call); the speed-up is against one thread, the
# share against the capacity. "prep" is the time on the caller from the call
# to its first future launched (the checks and packing of the persons), also
# as a share of the one-thread run; "launched" the time to its last future
# launched.
#
# Dispatch: with plan(multisession, workers = W), the latency of a call of one
# one-person chunk and of one of W one-person chunks, and what each future
# beyond the first adds; with no-delay and with R's default sockets.
#
# Dataset: a run of 10^8 persons with cpd = "runs" into a dataset folder, with
# plan(multisession, workers = W), in a process of its own: its time, the
# caller's peak resident memory and its persons' size, the largest peak of a
# worker, and the files and bytes written.
#
# With a fifth argument, the multisession and multicore cases also run with the
# package installed in that library (another version), side by side ("none"
# and "sparse": a version without cpd = "runs" is given cpd_format).
#
#   Rscript bench/bench_future.R                      # 10^7, 8 workers, best of 3, 10^8
#   Rscript bench/bench_future.R 2000000 4 2 2e7      # persons, workers, repeats, dataset persons
#   Rscript bench/bench_future.R 10000000 8 3 1e8 /other/library

suppressPackageStartupMessages({
  library(Velmora)
  library(future)
})

script <- sub("^--file=", "", grep("^--file=", commandArgs(FALSE), value = TRUE))
source(file.path(dirname(script), "bench_r_helpers.R"))

engine <- function() {
  vlm <- new(VLMInterface)
  vlm$cpd_format <- "none"
  vlm
}

seconds_of <- function(expr) system.time(expr)[["elapsed"]]

# `expr` timed, with the seconds from its start until its first future was
# launched (the preparation on the caller) and until its last one was.
timed_with_prep <- function(expr) {
  mark <- new.env()
  # An older version has no launch function to trace: its preparation is not timed.
  if (!exists(".vlm_launch", envir = asNamespace("Velmora"), inherits = FALSE)) {
    start <- proc.time()[[3]]
    force(expr)
    return(c(seconds = proc.time()[[3]] - start, prep = NA, launched = NA))
  }
  suppressMessages(trace(".vlm_launch", print = FALSE, where = asNamespace("Velmora"),
                         tracer = bquote(if (is.null(.(mark)$first)) {
                           assign("first", proc.time()[[3]], envir = .(mark))
                         }),
                         exit = bquote(assign("last", proc.time()[[3]], envir = .(mark)))))
  on.exit(suppressMessages(untrace(".vlm_launch", where = asNamespace("Velmora"))))
  start <- proc.time()[[3]]
  force(expr)
  if (is.null(mark$first)) mark$first <- mark$last <- NA
  c(seconds = proc.time()[[3]] - start, prep = mark$first - start, launched = mark$last - start)
}

# An MD5 checksum of a result's histories (its cigarettes-per-day runs too).
fingerprint <- function(result, cpd) {
  ages <- c("smoking_initiation_age", "smoking_cessation_age", "age_at_death")
  path <- tempfile()
  on.exit(unlink(path))
  saveRDS(list(lapply(result[ages], identity), result$cigarettes_per_day,
               if (cpd == "runs") vlm_cpd_runs(result)), path, compress = FALSE)
  unname(tools::md5sum(path))
}

# A session that holds its persons and runs them `repeats` times in `kind`
# ("one thread", "multisession", "multicore"; the workers warmed by a first
# call): the fastest seconds, its preparation and launches, and the checksum.
speed_case <- function(kind, cpd, n, workers, repeats) {
  options(socketOptions = "no-delay")
  vlm <- engine()
  people <- population(vlm$get_data_shape(), n)
  run <- function() suppressMessages(vlm_run_future(vlm, people, cpd = cpd))
  if (!"cpd" %in% names(formals(vlm_run_future))) {
    vlm$cpd_format <- cpd
    run <- function() suppressMessages(vlm_run_future(vlm, people))
  }
  if (kind == "one thread") {
    run <- function() vlm_simulate(vlm, people, threads = 1, cpd = cpd)
  } else {
    strategy <- if (kind == "multicore") multicore else multisession
    plan(strategy, workers = workers)
    suppressMessages(vlm_run_future(vlm, people[seq_len(workers), ], segments = workers))
  }
  result <- NULL
  figures <- vapply(seq_len(repeats), function(i) {
    invisible(gc())
    timed_with_prep(result <<- run())
  }, c(seconds = 0, prep = 0, launched = 0))
  best <- figures[, which.min(figures["seconds", ])]
  cat(sprintf("speed\t%.3f\t%.3f\t%.3f\t%s\n", best[["seconds"]], best[["prep"]],
              best[["launched"]], fingerprint(result, cpd)))
}

# Latencies of calls of one and of `workers` one-person chunks on warm
# multisession workers, with R's default sockets or with no-delay.
dispatch_case <- function(workers, no_delay) {
  if (no_delay) options(socketOptions = "no-delay")
  vlm <- engine()
  people <- population(vlm$get_data_shape(), workers)
  plan(multisession, workers = workers)
  call <- function(k) seconds_of(vlm_run_future(vlm, people[seq_len(k), ], segments = k))
  call(workers)  # warm-up: the package and the tables on every worker
  one <- median(replicate(7, call(1)))
  all <- median(replicate(7, call(workers)))
  cat(sprintf("dispatch\t%.4f\t%.4f\t%.4f\n", one, all, (all - one) / (workers - 1)))
}

# A run of n persons with CPD runs into a dataset folder: seconds, the caller's
# peak RSS and its persons' size, the largest worker peak RSS, files and bytes.
dataset_case <- function(n, workers) {
  options(socketOptions = "no-delay")
  vlm <- engine()
  people <- population(vlm$get_data_shape(), n)
  plan(multisession, workers = workers)
  suppressMessages(vlm_run_future(vlm, people[seq_len(10 * workers), ], segments = workers))
  folder <- tempfile("bench-dataset-")
  on.exit(unlink(folder, recursive = TRUE))
  invisible(gc(reset = TRUE))
  reset_peak_rss()
  elapsed <- seconds_of(suppressMessages(vlm_run_future(vlm, people, dataset = folder,
                                                        cpd = "runs")))
  caller <- status_mb("VmHWM")
  # The workers are free again: one future each reads its process's peak.
  peaks <- lapply(seq_len(workers), function(i) future(status_mb("VmHWM"), seed = FALSE))
  worker <- max(vapply(peaks, value, 0))
  files <- list.files(folder, pattern = "[.]parquet$", full.names = TRUE)
  cat(sprintf("dataset\t%.3f\t%.0f\t%.0f\t%.0f\t%d\t%.0f\n", elapsed, caller,
              as.numeric(object.size(people)) / 2^20, worker, length(files),
              sum(file.size(files))))
}

args <- commandArgs(trailingOnly = TRUE)
if (length(args) >= 1 && args[[1]] == "--capacity") {
  capacity_process(as.integer(args[[2]]), args[[3]], args[[4]], args[[5]])
  quit(save = "no")
}
if (length(args) >= 1 && args[[1]] == "--case") {
  switch(args[[2]],
         speed = speed_case(args[[3]], args[[4]], as.integer(args[[5]]), as.integer(args[[6]]),
                            as.integer(args[[7]])),
         dispatch = dispatch_case(as.integer(args[[3]]), as.logical(args[[4]])),
         dataset = dataset_case(as.numeric(args[[3]]), as.integer(args[[4]])))
  quit(save = "no")
}

n <- if (length(args) >= 1) as.integer(args[[1]]) else 10000000L
workers <- if (length(args) >= 2) as.integer(args[[2]]) else 8L
repeats <- if (length(args) >= 3) as.integer(args[[3]]) else 3L
dataset_persons <- if (length(args) >= 4) as.numeric(args[[4]]) else 1e8
other <- if (length(args) >= 5) normalizePath(args[[5]], mustWork = TRUE) else NULL
rscript <- file.path(R.home("bin"), "Rscript")
libraries <- paste(normalizePath(.libPaths(), mustWork = FALSE), collapse = .Platform$path.sep)
# A case in a fresh process; `library` first in its library paths when given.
case <- function(..., library = NULL) {
  env <- paste0("R_LIBS=", paste(c(library, libraries), collapse = .Platform$path.sep))
  line <- tail(system2(rscript, c(script, "--case", ...), stdout = TRUE, env = env), 1)
  fields <- strsplit(line, "\t", fixed = TRUE)[[1]][-1]
  replace(fields, fields == "NA", NA)
}

cat(sprintf("Persons: %d, workers: %d, best of %d, cores: %d available of %d, load: %s\n",
            n, workers, repeats, as.integer(parallelly::availableCores()),
            parallel::detectCores(), paste(readLines("/proc/loadavg"), collapse = "")))
cat(sprintf("%-6s %-13s %8s %8s %8s %8s %8s %10s\n", "cpd", "run", "seconds", "speed-up",
            "share", "prep s", "prep %", "launched s"))
if (!is.null(other)) cat("other version:", other, "\n")
for (cpd in c("none", "runs", "sparse")) {
  best <- list()
  prints <- character()
  kinds <- list(list(label = "one thread", kind = "one thread"),
                list(label = "multisession", kind = "multisession"),
                list(label = "multicore", kind = "multicore"))
  if (!is.null(other) && cpd != "runs") {
    kinds <- c(kinds, list(list(label = "multisession*", kind = "multisession", library = other),
                           list(label = "multicore*", kind = "multicore", library = other)))
  }
  for (k in kinds) {
    fields <- case("speed", shQuote(k$kind), cpd, n, workers, repeats, library = k$library)
    best[[k$label]] <- as.numeric(fields[1:3])
    prints[[k$label]] <- fields[4]
  }
  best[["capacity"]] <- c(min(vapply(seq_len(repeats), function(i) {
    capacity(n, workers, script, cpd)
  }, 0)), NA, NA)
  one <- best[["one thread"]][1]
  for (label in c("one thread", "capacity", setdiff(names(best), c("one thread", "capacity")))) {
    figures <- best[[label]]
    cat(sprintf("%-6s %-13s %8.3f %8.2f %8.2f %8s %8s %10s\n", cpd, label, figures[1],
                one / figures[1], best[["capacity"]][1] / figures[1],
                if (is.na(figures[2])) "" else sprintf("%.3f", figures[2]),
                if (is.na(figures[2])) "" else sprintf("%.1f", 100 * figures[2] / one),
                if (is.na(figures[3])) "" else sprintf("%.3f", figures[3])))
  }
  cat(sprintf("%-6s the one-thread histories on every plan: %s\n", cpd,
              length(unique(prints)) == 1L))
}
if (!is.null(other)) cat("*: the other version\n")

for (library in c(list(NULL), if (!is.null(other)) list(other))) {
  for (no_delay in c(TRUE, FALSE)) {
    fields <- as.numeric(case("dispatch", workers, no_delay, library = library))
    cat(sprintf(paste0("Dispatch%s, multisession x%d, %s: one chunk %.1f ms, %d chunks %.1f ms, ",
                       "%.1f ms per future beyond the first\n"),
                if (is.null(library)) "" else "*", workers,
                if (no_delay) "socket no-delay" else "default sockets",
                1000 * fields[1], workers, 1000 * fields[2], 1000 * fields[3]))
  }
}
fields <- as.numeric(case("dataset", format(dataset_persons, scientific = FALSE), workers))
cat(sprintf(paste0("Dataset run, %.0f persons, cpd \"runs\", multisession x%d: %.1f s, caller ",
                   "peak %.0f MB (its persons %.0f MB), worker peak %.0f MB, %.0f files, ",
                   "%.1f MB written\n"),
            dataset_persons, workers, fields[1], fields[2], fields[3], fields[4], fields[5],
            fields[6] / 2^20))
