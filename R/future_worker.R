# What runs on a future worker: the engine run of one chunk of a run's
# segments, on the tables the worker's R process holds, on the threads the
# worker was given; its histories returned as columns, summarised, or written
# into a dataset's staging folder.

# One job: segments run$first to run$last of the run of `args$persons`
# persons in `args$segments` segments, in a fresh engine, as that part of the
# whole run. Returns `threads`, the threads it ran on, `parts`, the dataset
# parts it wrote, and either `columns`, the history columns (and CPD runs) of
# its rows, or `values`, the summarise values of its segments (of the whole
# chunk when not `each_segment`). A failure is named after the segments and
# rows it concerns and carries the engine's message (or summarise's).
.vlm_run_segments <- function(run, args, summarise) {
  segments <- args$segments
  m <- run$last - run$first + 1
  rows <- sum(run$counts)
  people <- if (is.null(run$persons)) lapply(run$person, rep, rows) else unpack_persons(run$persons)
  people <- .vlm_frame(people, rows)
  # The cores this process may use: 1 in a multisession or multicore worker,
  # the allocation in a scheduler's job, all of them in a sequential plan.
  threads <- .vlm_thread_count(NULL)
  tick <- .vlm_segment_ticker(args$progress, run$counts)
  parts <- list()
  columns <- .vlm_segment_guard(run$first, run$last, segments, run$first_row, rows, {
    engine <- .vlm_quiet_engine(args$config)
    tables <- .vlm_tables_for(engine, args$checksums)
    histories <- .vlm_with_segment_ticks(tick, simulate_segments(
      engine, people, segments, run$first, m, args$persons, threads, args$cpd, tables
    ))
    columns <- histories[intersect(c(.vlm_history_columns, "cpd_runs"), names(histories))]
    if (!is.null(args$dataset)) {
      parts <- .vlm_dataset_write_chunk(args$dataset, people[args$varying], columns, run$first,
                                        run$last, run$first_row)
    }
    columns
  })
  tick()
  done <- list(threads = threads, parts = parts)
  if (is.null(summarise)) {
    if (is.null(args$dataset)) done$columns <- .vlm_packed_columns(columns, rows)
    return(done)
  }
  given <- lapply(people[args$varying], as.integer)
  if (!args$each_segment) {
    done$values <- list(.vlm_segment_guard(run$first, run$last, segments, run$first_row, rows,
                                           summarise(.vlm_histories_frame(given, list(columns)))))
    return(done)
  }
  ends <- cumsum(run$counts)
  done$values <- lapply(seq_len(m), function(j) {
    within <- seq_len(run$counts[j]) + ends[j] - run$counts[j]
    k <- run$first + j - 1
    .vlm_segment_guard(k, k, segments, run$first_row + ends[j] - run$counts[j], run$counts[j], {
      pick <- function(x) x[within]
      summarise(.vlm_histories_frame(lapply(given, pick), list(lapply(columns, pick))))
    })
  })
  done
}

# What travels back of a chunk's history columns: packed where the values fit
# (a third of the bytes or less, which the caller reads one job after another),
# else as they are.
.vlm_packed_columns <- function(columns, rows) {
  ages <- pack_ages(columns)
  if (!is.null(ages)) {
    columns <- c(list(ages = ages), columns[setdiff(names(columns), .vlm_history_columns[1:3])])
  }
  runs <- if (!is.null(columns$cpd_runs)) pack_runs(columns$cpd_runs, rows)
  if (!is.null(runs)) columns$cpd_runs <- runs
  columns
}

# `expr`, or the error of class vlm_segment_error that names the segments
# first to last of `segments` and their rows, with the message of expr's error.
.vlm_segment_guard <- function(first, last, segments, first_row, rows, expr) {
  tryCatch(expr, error = function(e) {
    which <- if (first == last) {
      sprintf("Segment %.0f of %d", first, segments)
    } else {
      sprintf("Segments %.0f to %.0f of %d", first, last, segments)
    }
    stop(structure(class = c("vlm_segment_error", "error", "condition"), list(
      message = sprintf("%s (rows %.0f to %.0f) failed: %s", which, first_row,
                        first_row + rows - 1, conditionMessage(e)),
      call = NULL, segment = as.integer(seq(first, last)))))
  })
}

# Progress of one engine run of segments of `counts` rows, in segments: the
# engine reports persons done, and each segment whose persons are all done is
# one step of `progress`. Called without an amount, the run has ended and every
# segment is done.
.vlm_segment_ticker <- function(progress, counts) {
  ends <- cumsum(counts)
  done <- 0
  told <- 0
  function(amount = Inf) {
    done <<- done + amount
    finished <- sum(ends <= done)
    if (finished > told) {
      progress(amount = finished - told)
      told <<- finished
    }
    invisible()
  }
}

# An engine from a configuration list that runs one segment on one thread, so
# it prints none of the notes of automatic segmentation.
.vlm_quiet_engine <- function(config, cpd_format = "none") {
  config$number_of_segments <- 1L
  config$num_threads <- 1L
  engine <- methods::new(VLMInterface, config)
  engine$cpd_format <- cpd_format
  engine
}
