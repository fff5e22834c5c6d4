# Cigarettes per day by person and age from a run of 10^6 persons on the
# package's default tables, against the run itself: vlm_cpd_long() from the
# runs of constant intensity, vlm_cpd_long() from the sparse texts (which it
# parses), and vlm_parse_cpd() of the texts (all ages listed, before the ages
# lived as a smoker are picked), each the fastest of three in this process.
#
#   Rscript bench/bench_cpd_long.R             # 10^6 persons
#   Rscript bench/bench_cpd_long.R 250000      # another count

suppressPackageStartupMessages(library(Velmora))

script <- sub("^--file=", "", grep("^--file=", commandArgs(FALSE), value = TRUE))
source(file.path(dirname(script), "bench_r_helpers.R"))

args <- commandArgs(trailingOnly = TRUE)
n <- if (length(args) > 0) as.integer(args[[1]]) else 1000000L

fastest <- function(expr, times = 3L) {
  expr <- substitute(expr)
  best <- Inf
  for (k in seq_len(times)) {
    invisible(gc())
    best <- min(best, system.time(value <- eval(expr, parent.frame()))[["elapsed"]])
  }
  list(seconds = best, value = value)
}

vlm <- new(VLMInterface)
people <- population(vlm$get_data_shape(), n)
people$id <- seq_len(n)
runs <- fastest(vlm_simulate(vlm, people, threads = 1, cpd = "runs"))
all_threads <- fastest(vlm_simulate(vlm, people, cpd = "runs"))
sparse <- fastest(vlm_simulate(vlm, people, threads = 1, cpd = "sparse"))
from_runs <- fastest(vlm_cpd_long(runs$value))
from_texts <- fastest(vlm_cpd_long(sparse$value))
parsed <- fastest(vlm_parse_cpd(sparse$value))
stopifnot(identical(from_runs$value, from_texts$value))

cat(sprintf("vlm_cpd_long, %s persons, %s rows (vlm_parse_cpd: %s rows)\n",
            format(n, big.mark = ","), format(nrow(from_runs$value), big.mark = ","),
            format(nrow(parsed$value), big.mark = ",")))
cat(sprintf("%-44s %8s %10s\n", "case", "seconds", "x run"))
report <- function(label, seconds) {
  cat(sprintf("%-44s %8.3f %10.2f\n", label, seconds, seconds / runs$seconds))
}
report("vlm_simulate(cpd = \"runs\"), 1 thread", runs$seconds)
report(sprintf("vlm_simulate(cpd = \"runs\"), %d threads", parallelly::availableCores()),
       all_threads$seconds)
report("vlm_simulate(cpd = \"sparse\"), 1 thread", sparse$seconds)
report("vlm_cpd_long(), from the runs", from_runs$seconds)
report("vlm_cpd_long(), from the sparse texts", from_texts$seconds)
report("vlm_parse_cpd() of the sparse texts", parsed$seconds)
