# Population runs on all the cores this process may use: the persons are cut
# into segments by a rule that depends on their number alone, the segments run
# on worker threads of the engine, and the histories are those of
# runSimFromDataFrame() with the same number of segments, whatever the threads.

vlm_simulate <- function(vlm, persons, threads = NULL, segments = NULL, cpd = NULL,
                         missing = "-999", dataset = NULL) {
  .vlm_check_engine(vlm)
  if (nzchar(vlm$output_file)) {
    stop("vlm_simulate() returns its results in memory: set vlm$output_file to \"\" first",
         call. = FALSE)
  }
  if (!is.data.frame(persons)) persons <- as.data.frame(persons)
  threads <- .vlm_thread_count(threads)
  segments <- .vlm_segments_argument(vlm, segments, nrow(persons))
  cpd <- .vlm_cpd_argument(vlm, cpd)
  missing <- .vlm_missing_argument(missing)
  taken <- intersect(names(persons), .vlm_history_columns)
  if (length(taken) > 0L) {
    stop("persons already has columns named ", paste(taken, collapse = ", "),
         ": the results would replace them", call. = FALSE)
  }
  .vlm_check_dataset_argument(dataset)
  if (!is.null(dataset)) {
    return(.vlm_simulate_dataset(vlm, persons, threads, segments, cpd, missing, dataset))
  }
  .vlm_simulate_persons(vlm, persons, threads, segments, cpd, missing)
}

# A fixed cohort: n persons of one race, sex and year of birth, whose result
# keeps the three columns.
vlm_simulate_cohort <- function(vlm, n, birth_cohort, sex = 0L, race = 0L, threads = NULL,
                                segments = NULL, cpd = NULL, missing = "-999") {
  .vlm_check_engine(vlm)
  if (nzchar(vlm$output_file)) {
    stop("vlm_simulate_cohort() returns its results in memory: set vlm$output_file to \"\" ",
         "first", call. = FALSE)
  }
  n <- .vlm_whole_value(n, "n", 1, 2147483647)
  request <- list(race = race, sex = sex, birth_cohort = birth_cohort)
  for (name in names(request)) {
    value <- request[[name]]
    if (!is.numeric(value) || length(value) != 1L || is.na(value) || value != round(value)) {
      stop(name, " must be one whole number", call. = FALSE)
    }
  }
  threads <- .vlm_thread_count(threads)
  segments <- .vlm_segments_argument(vlm, segments)
  cpd <- .vlm_cpd_argument(vlm, cpd)
  missing <- .vlm_missing_argument(missing)
  persons <- .vlm_frame(lapply(request, function(v) rep.int(as.integer(v), n)), n)
  result <- .vlm_simulate_persons(vlm, persons, threads, segments, cpd, missing, cohort = TRUE)
  attr(result, "made_by") <- "vlm_simulate_cohort"
  result
}

# The run of checked arguments: the engine's threads, notes as messages, a
# refused person explained.
.vlm_simulate_persons <- function(vlm, persons, threads, segments, cpd, missing,
                                  cohort = FALSE) {
  run <- .vlm_explaining_persons(vlm, persons, cohort = cohort, simulate_segments(
    vlm, persons, segments, NA_real_, NA_real_, NA_real_, threads, cpd
  ))
  if (nzchar(run$notes)) message(run$notes, appendLF = FALSE)
  history <- run[intersect(.vlm_history_columns, names(run))]
  .vlm_new_histories(c(as.list(persons), history), nrow(persons), vlm, run$segments, cpd,
                     missing, cpd_runs = run$cpd_runs)
}

vlm_cpd_runs <- function(result) {
  if (!inherits(result, "vlm_histories") || !identical(attr(result, "cpd"), "runs")) {
    stop("result must be what vlm_simulate(..., cpd = \"runs\") returned", call. = FALSE)
  }
  attr(result, "cpd_runs")
}

# ---- Arguments ----

# The threads of a run: the cores this process may use (which respects
# cgroups, affinity, mc.cores and scheduler allocations) unless given.
.vlm_thread_count <- function(threads) {
  if (is.null(threads)) return(max(1L, as.integer(parallelly::availableCores())))
  .vlm_whole_value(threads, "threads", 1, 2147483647)
}

# The segment count to hand to the engine: NA when not given, for the engine's
# rule by persons; one segment for Mersenne Twister streams, which cannot be
# split; "person", one segment for each of the n persons, each of whom then
# draws from substreams of their own (at the cost of one segment).
.vlm_segments_argument <- function(vlm, segments, n) {
  twister <- vlm$rng_strategy == "MersenneTwister"
  if (is.null(segments)) return(if (twister) 1 else NA_real_)
  if (identical(segments, "person")) segments <- max(1, n)
  if (!is.numeric(segments) || length(segments) != 1L || is.na(segments) ||
      segments != round(segments) || segments < 1 || segments > 2147483647) {
    stop("segments must be one whole number from 1 to 2147483647, \"person\" or NULL",
         call. = FALSE)
  }
  if (twister && segments > 1L) {
    stop("MersenneTwister RNG cannot maintain IID properties with multiple segments. ",
         "MersenneTwister is restricted to 1 segment. Use RngStream for multiple segments.",
         call. = FALSE)
  }
  as.numeric(segments)
}

.vlm_cpd_formats <- c("none", "sparse", "legacy", "runs")

.vlm_cpd_argument <- function(vlm, cpd) {
  if (is.null(cpd)) return(vlm$cpd_format)
  if (!is.character(cpd) || length(cpd) != 1L || !cpd %in% .vlm_cpd_formats) {
    stop("cpd must be NULL or one of \"none\", \"sparse\", \"legacy\", \"runs\"", call. = FALSE)
  }
  cpd
}
