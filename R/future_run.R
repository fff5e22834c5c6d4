# Runs whose segments go wherever the user's future::plan() sends them: the
# segments are grouped into chunks (R/future_chunks.R), and each chunk runs in
# a fresh engine built from the object's configuration list, as that part of
# the whole run: every segment draws from the substreams it has on one
# machine, so the histories are those of that run with the same number of
# segments.

vlm_run_future <- function(vlm, persons, segments = NULL, summarise = NULL, combine = NULL,
                           attach_run_info = FALSE, original_config = NULL, dataset = NULL) {
  .vlm_future_population(vlm, persons, segments, summarise, combine, attach_run_info,
                         original_config, dataset = dataset)
}

# The population run; `each_segment = FALSE` summarises each engine run of a
# chunk as a whole instead of each segment, for summaries that add over any
# split of the persons.
.vlm_future_population <- function(vlm, persons, segments, summarise, combine, attach_run_info,
                                   original_config, each_segment = TRUE, dataset = NULL) {
  .vlm_check_run_arguments(vlm, summarise, combine, attach_run_info, original_config, dataset)
  if (!is.data.frame(persons)) persons <- as.data.frame(persons)
  n <- nrow(persons)
  S <- .vlm_future_segment_count(vlm, segments, n)
  checksums <- .vlm_check_persons_held(vlm, persons)
  .vlm_announce_segments(vlm, segments, S)

  person_columns <- c("race", "sex", "birth_cohort")
  codes <- lapply(persons[person_columns], as.integer)
  varying <- person_columns[!vapply(codes, .vlm_all_equal, logical(1))]
  jobs <- .vlm_chunk_jobs(n, S, .vlm_chunk_count(min(S, n)), function(offset, count) {
    rows <- offset + seq_len(count)
    list(persons = lapply(codes, `[`, rows))
  })
  folder <- if (!is.null(dataset)) .vlm_dataset_begin(dataset)
  result <- .vlm_dispatch(vlm, jobs, n, S, varying, summarise, combine, each_segment, checksums,
                          folder)
  if (is.null(summarise) && is.null(folder)) {
    result <- .vlm_histories_frame(codes[varying], result)
  }
  if (!attach_run_info) return(result)
  cohort <- if ("birth_cohort" %in% varying) NULL else codes$birth_cohort[1]
  .vlm_future_bundle(vlm, result, S, n, summarised = !is.null(summarise) || !is.null(folder),
                     cohort = cohort,
                     original_config = if (is.null(original_config)) list() else original_config)
}

vlm_run_future_fixed <- function(vlm, n, race, sex, cohort_year, segments = NULL,
                                 summarise = NULL, combine = NULL, attach_run_info = FALSE,
                                 original_config = NULL, dataset = NULL) {
  .vlm_check_run_arguments(vlm, summarise, combine, attach_run_info, original_config, dataset)
  n <- .vlm_whole_value(n, "n", -2147483647, 2147483647)
  if (n < 1L) {
    stop(sprintf("Requested repeat value %d is invalid. repeat must be >= 1.", n), call. = FALSE)
  }
  S <- .vlm_future_segment_count(vlm, segments, n)
  # The request for one person, on a quiet copy of the engine: the checks of a
  # fixed-cohort run with their messages, in their order, on the values as
  # given, before any dispatch. Values it accepts are codes of the tables.
  .vlm_without_engine_progress(
    .vlm_quiet_engine(vlm$getConfig())$runSimFromFixedValues(1L, race, sex, cohort_year)
  )
  .vlm_announce_segments(vlm, segments, S)

  # Only the request travels; workers build their rows.
  person <- list(race = as.integer(race), sex = as.integer(sex),
                 birth_cohort = as.integer(cohort_year))
  jobs <- .vlm_chunk_jobs(n, S, .vlm_chunk_count(min(S, n)), function(offset, count) {
    list(person = person)
  })
  checksums <- .vlm_table_checksums(.vlm_table_paths(vlm))
  folder <- if (!is.null(dataset)) .vlm_dataset_begin(dataset)
  result <- .vlm_dispatch(vlm, jobs, n, S, character(), summarise, combine, TRUE, checksums,
                          folder)
  if (is.null(summarise) && is.null(folder)) result <- .vlm_histories_frame(list(), result)
  if (!attach_run_info) return(result)
  if (is.null(original_config)) {
    original_config <- list(individuals = n, race = person$race, sex = person$sex,
                            cohort_year = person$birth_cohort)
  }
  .vlm_future_bundle(vlm, result, S, n, summarised = !is.null(summarise) || !is.null(folder),
                     cohort = person$birth_cohort, original_config = original_config,
                     fixed = list(`repeat` = n, race = person$race, sex = person$sex))
}

# ---- Arguments and the segment count ----

.vlm_check_run_arguments <- function(vlm, summarise, combine, attach_run_info, original_config,
                                     dataset = NULL) {
  if (!inherits(vlm, "Rcpp_VLMInterface")) {
    stop("vlm must be a VLMInterface object (new(VLMInterface))", call. = FALSE)
  }
  if (nzchar(vlm$output_file)) {
    stop("Runs on future workers return their results in memory: set vlm$output_file ",
         "to \"\" first", call. = FALSE)
  }
  if (!is.null(summarise) && !is.function(summarise)) {
    stop("summarise must be a function of one segment's result data frame, or NULL",
         call. = FALSE)
  }
  if (!is.null(combine) && !is.function(combine)) {
    stop("combine must be a function of the list of summarise values, or NULL", call. = FALSE)
  }
  if (!is.null(combine) && is.null(summarise)) {
    stop("combine needs summarise: without it the histories themselves are returned",
         call. = FALSE)
  }
  if (!is.logical(attach_run_info) || length(attach_run_info) != 1L || is.na(attach_run_info)) {
    stop("attach_run_info must be TRUE or FALSE", call. = FALSE)
  }
  if (!is.null(original_config) && !is.list(original_config)) {
    stop("original_config must be a list or NULL", call. = FALSE)
  }
  .vlm_check_dataset_argument(dataset)
}

.vlm_whole_value <- function(x, name, lowest, highest) {
  if (!is.numeric(x) || length(x) != 1L || is.na(x) || x != round(x) ||
      x < lowest || x > highest) {
    stop(name, " must be one whole number from ", format(lowest, scientific = FALSE), " to ",
         format(highest, scientific = FALSE), call. = FALSE)
  }
  as.integer(x)
}

# The segment count S: `segments` when given, else the object's
# number_of_segments when set, else the engine's count for n persons, which
# depends on n alone (so any plan gives the same histories). Mersenne Twister
# streams cannot be split: one segment only.
.vlm_future_segment_count <- function(vlm, segments, n) {
  if (is.null(segments) && vlm$number_of_segments > 0L) segments <- vlm$number_of_segments
  S <- .vlm_segments_argument(vlm, segments)
  as.integer(if (is.na(S)) default_segment_count(n) else S)
}

# A count chosen here is told, as the one-machine run tells its automatic count.
.vlm_announce_segments <- function(vlm, segments, S) {
  if (is.null(segments) && vlm$number_of_segments < 1L && vlm$rng_strategy == "RngStream") {
    message(sprintf(paste0("segments: %d (one for every 8192 persons or fewer); ",
                           "vlm$number_of_segments <- %d gives the same histories on one ",
                           "machine"), S, S))
  }
}

# ---- Chunks on the workers ----

# Sends the jobs to the plan's workers, one future each, and returns the
# combined summaries, or the list of history columns of every engine run when
# there is nothing to summarise, or the finished dataset when the histories go
# to the dataset `folder`. Progress counts segments.
.vlm_dispatch <- function(vlm, jobs, n, S, varying, summarise, combine, each_segment, checksums,
                          folder) {
  segments <- sum(vapply(jobs, function(job) length(job$counts), numeric(1)))
  progress <- progressr::progressor(steps = segments)
  shared <- list(config = .vlm_worker_config(vlm), cpd_format = vlm$cpd_format, persons = n,
                 segments = S, varying = varying, each_segment = each_segment,
                 progress = progress, checksums = checksums, dataset = folder)
  results <- .vlm_send_jobs(jobs, shared, summarise)
  values <- do.call(c, lapply(results, `[[`, "values"))
  if (!is.null(folder)) {
    dataset <- .vlm_dataset_finish(folder, .vlm_dataset_description(vlm, n, S, checksums, varying),
                                   Filter(Negate(is.null), lapply(results, `[[`, "part")))
    if (is.null(summarise)) return(dataset)
  }
  if (is.null(summarise)) return(values)
  if (is.null(combine)) .vlm_default_combine(values) else combine(values)
}

# The configuration list a worker's engine is built from: the object's
# settings, with its table folder absolute (read from the caller's working
# folder) and without the elements that say nothing (NA, the time it was
# made), so that what travels stays small.
.vlm_worker_config <- function(vlm) {
  config <- vlm$getConfig()
  config$input_data_folder <- .vlm_absolute_path(config$input_data_folder)
  config$timestamp <- NULL
  config[!vapply(config, function(value) length(value) == 1L && is.na(value), logical(1))]
}

# Runs on a worker: segments first to last of the run of `args$persons`
# persons in `args$segments` segments, in a fresh engine on the tables this
# process holds, as that part of the whole run. Returns the run's history
# columns, or the summarise values of its segments (of the whole chunk when
# not `each_segment`), as `values`, and the dataset part it wrote as `part`. A
# failure is named after the segments and rows it concerns and carries the
# engine's message.
.vlm_run_segments <- function(run, args, summarise) {
  segments <- args$segments
  m <- run$last - run$first + 1
  rows <- sum(run$counts)
  people <- run$persons
  if (is.null(people)) people <- lapply(run$person, rep, rows)
  people <- .vlm_frame(people, rows)
  tick <- .vlm_segment_ticker(args$progress, run$counts)
  part <- NULL
  columns <- .vlm_segment_guard(run$first, run$last, segments, run$first_row, rows, {
    engine <- .vlm_quiet_engine(args$config)
    tables <- .vlm_tables_for(engine, args$checksums)
    histories <- .vlm_with_segment_ticks(tick, simulate_segments(
      engine, people, segments, run$first, m, args$persons, 1L, args$cpd_format, tables
    ))
    columns <- histories[intersect(.vlm_history_columns, names(histories))]
    if (!is.null(args$dataset)) {
      part <- .vlm_dataset_write_part(args$dataset, "histories",
                                      c(people[args$varying], columns), run$first, run$last,
                                      run$first_row)
    }
    columns
  })
  tick()
  if (is.null(summarise)) {
    return(list(values = if (is.null(part)) list(columns), part = part))
  }
  given <- lapply(people[args$varying], as.integer)
  if (!args$each_segment) {
    return(list(values = list(.vlm_segment_guard(
      run$first, run$last, segments, run$first_row, rows,
      summarise(.vlm_histories_frame(given, list(columns)))
    )), part = part))
  }
  ends <- cumsum(run$counts)
  values <- lapply(seq_len(m), function(j) {
    within <- seq_len(run$counts[j]) + ends[j] - run$counts[j]
    k <- run$first + j - 1
    .vlm_segment_guard(k, k, segments, run$first_row + ends[j] - run$counts[j], run$counts[j], {
      pick <- function(x) x[within]
      summarise(.vlm_histories_frame(lapply(given, pick), list(lapply(columns, pick))))
    })
  })
  list(values = values, part = part)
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

.vlm_history_columns <- c("smoking_initiation_age", "smoking_cessation_age", "age_at_death",
                          "cigarettes_per_day")

# An engine from a configuration list that runs one segment on one thread, so
# it prints none of the notes of automatic segmentation.
.vlm_quiet_engine <- function(config, cpd_format = "none") {
  config$number_of_segments <- 1L
  config$num_threads <- 1L
  engine <- methods::new(VLMInterface, config)
  engine$cpd_format <- cpd_format
  engine
}

# The result data frame as the one-machine run builds it: the varying person
# columns, then the history columns of every segment in order.
.vlm_histories_frame <- function(varying, segments) {
  columns <- varying
  for (name in intersect(.vlm_history_columns, names(segments[[1]]))) {
    columns[[name]] <- unlist(lapply(segments, `[[`, name), use.names = FALSE)
  }
  as.data.frame(columns)
}

# Summaries that add across segments: data frames are stacked, numeric
# vectors and arrays added. Values without names add by position when they
# have one shape; values with names (or dimnames) add by name, a name missing
# from a value counting as 0 there, so that segments that saw different
# categories (a table of the sexes of a segment of men and one of women) add
# up to the counts of the whole run. Anything else is refused.
.vlm_default_combine <- function(values) {
  if (all(vapply(values, is.data.frame, logical(1)))) {
    out <- do.call(rbind, values)
    rownames(out) <- NULL
    return(out)
  }
  if (!all(vapply(values, is.numeric, logical(1)))) .vlm_refuse_combine()
  labels <- lapply(values, function(v) if (is.null(dim(v))) list(names(v)) else dimnames(v))
  unlabelled <- vapply(labels, function(l) all(vapply(l, is.null, logical(1))), logical(1))
  if (all(unlabelled)) {
    shapes <- lapply(values, function(v) if (is.null(dim(v))) length(v) else dim(v))
    if (!all(vapply(shapes, identical, logical(1), shapes[[1]]))) .vlm_refuse_combine()
    return(Reduce(`+`, values))
  }
  .vlm_add_by_name(values, labels)
}

.vlm_refuse_combine <- function() {
  stop("The summarise values are neither data frames nor numeric arrays of one shape; ",
       "give combine to reduce them", call. = FALSE)
}

# The sum of numeric values whose every dimension is labelled, aligned by the
# labels; the labels of each dimension in the order they first appear.
.vlm_add_by_name <- function(values, labels) {
  well_labelled <- vapply(labels, function(l) {
    length(l) == length(labels[[1]]) && identical(names(l), names(labels[[1]])) &&
      all(vapply(l, function(x) !is.null(x) && !anyNA(x) && !anyDuplicated(x), logical(1)))
  }, logical(1))
  if (!all(well_labelled)) {
    stop("The summarise values cannot be added by name: each must name every value (names ",
         "or dimnames, none twice), over the same dimensions; give combine to reduce them",
         call. = FALSE)
  }
  union <- lapply(seq_along(labels[[1]]), function(k) {
    unique(unlist(lapply(labels, `[[`, k), use.names = FALSE))
  })
  names(union) <- names(labels[[1]])
  zero <- if (all(vapply(values, is.integer, logical(1)))) 0L else 0
  out <- array(zero, dim = unname(lengths(union)), dimnames = union)
  for (i in seq_along(values)) {
    at <- as.matrix(expand.grid(Map(match, labels[[i]], union), KEEP.OUT.ATTRS = FALSE))
    out[at] <- out[at] + as.vector(values[[i]])
  }
  if (all(vapply(values, is.table, logical(1)))) return(as.table(out))
  if (all(vapply(values, function(v) is.null(dim(v)), logical(1)))) {
    named <- as.vector(out)
    names(named) <- union[[1]]
    return(named)
  }
  out
}

# ---- Small helpers ----

# A column counts as constant when it has values and all equal the first.
.vlm_all_equal <- function(values) {
  length(values) > 0L && all(values == values[1])
}

.vlm_frame <- function(columns, n) {
  structure(columns, class = "data.frame", row.names = .set_row_names(n))
}

# ---- Bundle ----

# The bundle of the one-machine run with S segments: the reproducibility list
# records S (and the rest of what the engine's list holds), the run
# information the plan the segments ran on.
.vlm_future_bundle <- function(vlm, result, S, n, summarised, cohort, original_config,
                               fixed = NULL) {
  core_version <- vlm$get_vlm_core_version()
  repro <- vlm$getConfig()
  repro$num_threads <- NULL
  repro$number_of_segments <- S
  repro$cohort_year <- if (is.null(cohort)) NA_integer_ else cohort
  for (name in names(fixed)) repro[[name]] <- fixed[[name]]
  repro$package_repro <- tryCatch(
    .vlm_package_repro_identity(core_version = core_version, minimal = TRUE),
    error = function(e) list()
  )
  if (summarised) {
    repro$individuals <- n
    run_info <- .vlm_build_run_info(core_version = core_version, persons = n)
  } else {
    repro <- as.list(.vlm_enrich_repro_config(repro, result))
    run_info <- as.list(.vlm_build_run_info(core_version = core_version))
  }
  run_info$segments <- S
  run_info$future_plan <- setdiff(class(future::plan()), c("FutureStrategy", "tweaked"))[1]
  list(results = result, original_config = original_config, repro_config = repro,
       run_info = run_info)
}
