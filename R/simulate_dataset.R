# Runs of one machine whose histories go to a dataset instead of memory: the
# segments run chunk by chunk on the engine's threads, each chunk written as
# soon as it is done, so that memory holds one chunk's histories however many
# persons there are. The rows read back are those vlm_simulate() returns (with
# its `missing`), the CPD runs those vlm_cpd_runs() gives.

# `largest`: the persons a chunk holds at most (or one segment, when larger).
.vlm_simulate_dataset <- function(vlm, persons, threads, segments, cpd, missing, dataset,
                                  largest = .vlm_dataset_chunk) {
  types <- vapply(persons, .vlm_parquet_type, "")
  if (anyNA(types)) {
    odd <- names(persons)[is.na(types)][1]
    stop(sprintf(paste0("A dataset holds columns of whole numbers, numbers, logical values ",
                        "and texts: column %s of persons is a %s (convert it first, with ",
                        "as.character() or as.numeric())"),
                 odd, class(persons[[odd]])[1]), call. = FALSE)
  }
  n <- nrow(persons)
  S <- as.integer(if (is.na(segments)) default_segment_count(n) else segments)
  checksums <- .vlm_table_checksums(.vlm_table_paths(vlm))
  held <- function() .vlm_tables_for(vlm, checksums)
  # Every person is checked before the first chunk runs, so that a bad one
  # stops the call before anything is written.
  .vlm_explaining_persons(vlm, persons, prepare_population(vlm, persons, held, NULL, threads))
  tables <- held()
  if (nzchar(attr(tables, "notes"))) message(attr(tables, "notes"), appendLF = FALSE)

  writing <- .vlm_dataset_begin(dataset)
  on.exit(.vlm_dataset_abandon(writing))
  jobs <- .vlm_chunk_jobs(n, S, max(1, ceiling(n / largest)), function(offset, count) {
    list(rows = offset + seq_len(count))
  })
  progress <- .vlm_run_progress(n)
  tick <- function(amount) if (!is.null(progress)) progress(amount = amount)
  parts <- list()
  for (job in jobs) {
    chunk <- .vlm_frame(lapply(persons, `[`, job$rows), length(job$rows))
    run <- .vlm_with_segment_ticks(tick, simulate_segments(
      vlm, chunk, S, job$first, length(job$counts), n, threads, cpd, tables
    ))
    if (identical(missing, "NA")) run <- .vlm_missing_as_na(run)
    parts <- c(parts, .vlm_dataset_write_chunk(writing$staging, chunk, run, job$first, job$last,
                                               job$first_row))
  }
  columns <- .vlm_dataset_tables(types, cpd)
  .vlm_dataset_finish(writing, .vlm_dataset_description(vlm, n, S, checksums, columns, cpd),
                      parts)
}
