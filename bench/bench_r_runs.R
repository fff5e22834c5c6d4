# End-to-end speed and memory of the R runs: runSimFromFixedValues and
# runSimFromDataFrame for 10^5 and 10^6 persons in each cpd_format, on the
# package's default tables. Each case runs in its own R process; its memory is
# reported as R's heap peak (gc "max used"), the resident size before the run
# and the peak resident size during it (VmHWM, reset just before the run). As
# a reference, R's runif is timed for the number of uniforms the engine drew
# in the same case.
#
#   Rscript bench/bench_r_runs.R                 # every case
#   Rscript bench/bench_r_runs.R 100000          # chosen person counts
#   Rscript bench/bench_r_runs.R --repeat 3 1000000
#                                                # each case three times
#
# On a shared machine one process can run half again as long as the next; with
# --repeat each case runs in that many processes and the fastest is shown (its
# memory figures too), with the fastest runif of them all.
#
# The per-person uniform count is worked out from the results and the table
# ranges, as the engine draws them: initiation one per age tested, cessation one
# per age tested, cigarettes per day one per CPD age from initiation plus 19
# trailing (20 for a never-smoker), mortality one per age up to death. It
# assumes no empty table cell ends a search early.

suppressPackageStartupMessages(library(Velmora))

script <- sub("^--file=", "", grep("^--file=", commandArgs(FALSE), value = TRUE))
source(file.path(dirname(script), "bench_r_helpers.R"))

# R's own generator for the same number of uniforms, in blocks of a million so
# that the time is drawing, not allocating one huge vector. The generator is
# L'Ecuyer-CMRG, the one R shares with the engine's streams.
time_runif <- function(count) {
  block <- 1e6
  RNGkind("L'Ecuyer-CMRG")
  system.time({
    for (i in seq_len(count %/% block)) runif(block)
    runif(count %% block)
  })[["elapsed"]]
}

engine <- function() {
  vlm <- new(VLMInterface)
  if (!file.exists(file.path(vlm$input_data_folder, vlm$initiation_filename))) {
    stop("the default tables are not installed: ", vlm$input_data_folder)
  }
  vlm$num_threads <- 1L
  vlm
}

uniforms_drawn <- function(result, shape) {
  init <- result$smoking_initiation_age
  cess <- result$smoking_cessation_age
  death <- result$age_at_death
  smoker <- init != -999
  quit <- cess != -999
  ages <- function(range) range$max - range$min + 1
  initiation <- ifelse(smoker, init - shape$initiation_ages$min + 1, ages(shape$initiation_ages))
  first_cess <- pmax(init, shape$cessation_ages$min)
  cessation <- ifelse(!smoker, 0,
                      ifelse(quit, cess, shape$cessation_ages$max) - first_cess + 1)
  cpd_ages <- pmax(0, shape$cpd_ages$max - pmax(init, shape$cpd_ages$min) + 1)
  individual <- ifelse(smoker, cpd_ages + 19, 20)
  mortality <- ifelse(death != -999, death - shape$mortality_ages$min + 1,
                      ages(shape$mortality_ages))
  sum(as.numeric(initiation + cessation + individual + mortality))
}

run_case <- function(method, n, format) {
  vlm <- engine()
  vlm$cpd_format <- format
  shape <- vlm$get_data_shape()
  df <- if (method == "DataFrame") population(shape, n) else NULL
  year <- as.integer(shape$cohort_start_years[[ceiling(shape$num_cohorts / 2)]])
  invisible(gc(reset = TRUE))
  before <- status_mb("VmRSS")
  reset_peak_rss()
  elapsed <- system.time({
    result <- if (method == "DataFrame") {
      vlm$runSimFromDataFrame(df)
    } else {
      vlm$runSimFromFixedValues(n, 0L, 0L, year)
    }
  })[["elapsed"]]
  r_heap <- sum(gc()[, 6])
  peak <- status_mb("VmHWM")
  uniforms <- uniforms_drawn(result, shape)
  runif_time <- time_runif(uniforms)
  cat(sprintf("%s\t%d\t%s\t%.3f\t%.0f\t%.0f\t%.0f\t%.0f\t%.1f\t%.3f\n", method, n, format,
              elapsed, n / elapsed, r_heap, before, peak, uniforms / n, runif_time))
}

args <- commandArgs(trailingOnly = TRUE)
if (length(args) == 4 && args[[1]] == "--case") {
  run_case(args[[2]], as.integer(args[[3]]), args[[4]])
  quit(save = "no")
}

times <- 1L
if (length(args) >= 2 && args[[1]] == "--repeat") {
  times <- as.integer(args[[2]])
  if (is.na(times) || times < 1L) stop("--repeat needs a positive count")
  args <- args[-(1:2)]
}
sizes <- if (length(args) > 0) as.integer(args) else c(100000L, 1000000L)

# The fields of the fastest of `times` processes of a case, with the fastest
# runif among them.
case_fields <- function(method, n, format) {
  best <- NULL
  for (k in seq_len(times)) {
    line <- system2(rscript, c(script, "--case", method, n, format), stdout = TRUE)
    fields <- strsplit(tail(line, 1), "\t", fixed = TRUE)[[1]]
    if (is.null(best)) {
      best <- fields
      next
    }
    runif_best <- min(as.numeric(best[10]), as.numeric(fields[10]))
    if (as.numeric(fields[4]) < as.numeric(best[4])) best <- fields
    best[10] <- sprintf("%.3f", runif_best)
  }
  best
}
rscript <- file.path(R.home("bin"), "Rscript")
cat("Tables:", engine()$input_data_folder, "\n")
cat(sprintf("%-21s %8s %-7s %8s %11s %9s %9s %9s %9s %9s %7s\n", "method", "persons", "format",
            "seconds", "persons/s", "R heap MB", "RSS MB", "peak MB", "unif/pers",
            "runif s", "/runif"))
seconds <- list()
for (n in sizes) {
  for (method in c("FixedValues", "DataFrame")) {
    for (format in c("none", "sparse", "legacy")) {
      fields <- case_fields(method, n, format)
      seconds[[paste(method, n, format)]] <- as.numeric(fields[4])
      cat(sprintf("%-21s %8s %-7s %8s %11s %9s %9s %9s %9s %9s %7.3f\n",
                  paste0("runSimFrom", fields[1]), fields[2], fields[3], fields[4], fields[5],
                  fields[6], fields[7], fields[8], fields[9], fields[10],
                  as.numeric(fields[4]) / as.numeric(fields[10])))
    }
  }
}
# The figures to watch: the run against runif for the same uniforms (the
# "/runif" column above) and the cost of the texts against none.
cat("\nCPD texts against none (seconds / seconds):\n")
for (n in sizes) {
  for (method in c("FixedValues", "DataFrame")) {
    none <- seconds[[paste(method, n, "none")]]
    cat(sprintf("  runSimFrom%-12s %8d  sparse %.3f  legacy %.3f\n", method, n,
                seconds[[paste(method, n, "sparse")]] / none,
                seconds[[paste(method, n, "legacy")]] / none))
  }
}
