# Runs whose segments go wherever the user's future::plan() sends them: the
# segments are grouped into chunks (R/future_chunks.R), and each chunk runs in
# a fresh engine built from the object's configuration list, on the threads
# its worker may use (R/future_worker.R), as that part of the whole run: every
# segment draws from the substreams it has on one machine, so the histories
# are those of that run with the same number of segments. What travels is
# integers (R/future_dispatch.R), and the caller puts the chunks' histories
# together as they arrive (src/rinterface/history_assembly.h).

vlm_run_future <- function(vlm, persons, segments = NULL, summarise = NULL, combine = NULL,
                           attach_run_info = FALSE, original_config = NULL, dataset = NULL,
                           cpd = NULL) {
  .vlm_future_population(vlm, persons, segments, summarise, combine, attach_run_info,
                         original_config, dataset = dataset, cpd = cpd)
}

# The population run; `each_segment = FALSE` summarises each engine run of a
# chunk as a whole instead of each segment, for summaries that add over any
# split of the persons.
.vlm_future_population <- function(vlm, persons, segments, summarise, combine, attach_run_info,
                                   original_config, each_segment = TRUE, dataset = NULL,
                                   cpd = NULL) {
  cpd <- .vlm_check_run_arguments(vlm, summarise, combine, attach_run_info, original_config,
                                  dataset, cpd)
  if (!is.data.frame(persons)) persons <- as.data.frame(persons)
  n <- nrow(persons)
  S <- .vlm_future_segment_count(vlm, segments, n)
  chunks <- .vlm_chunk_count(min(S, n), n, if (is.null(dataset)) Inf else .vlm_dataset_chunk)
  jobs <- .vlm_chunk_jobs(n, S, chunks, function(offset, count) list())
  # The persons are checked and packed in one call, straight into each job's vector.
  prepared <- .vlm_explaining_persons(vlm, persons, .vlm_prepare_persons_held(
    vlm, persons, vapply(jobs, function(job) sum(job$counts), 0)
  ))
  .vlm_announce_segments(vlm, segments, S)
  for (i in seq_along(jobs)) jobs[[i]]$persons <- prepared$persons[[i]]
  person_columns <- c("race", "sex", "birth_cohort")
  varying <- person_columns[prepared$varying[person_columns]]
  run <- list(persons = n, segments = S, varying = varying, cpd = cpd,
              checksums = prepared$checksums)
  sent <- .vlm_dispatch(vlm, jobs, run, summarise, combine, each_segment, dataset)
  result <- sent$result
  summarised <- !is.null(summarise) || !is.null(dataset)
  if (!summarised) {
    constants <- lapply(persons[setdiff(person_columns, varying)],
                        function(column) as.integer(utils::head(column, 1L)))
    result <- .vlm_assembled_histories(vlm, result, lapply(persons[varying], as.integer), S,
                                       constants, cpd, "vlm_run_future", attach_run_info)
  }
  if (!attach_run_info) return(result)
  cohort <- if ("birth_cohort" %in% varying) NULL else as.integer(persons$birth_cohort[1])
  .vlm_future_bundle(vlm, result, S, n, summarised = summarised, cohort = cohort,
                     threads = sent$threads,
                     original_config = if (is.null(original_config)) list() else original_config)
}

vlm_run_future_fixed <- function(vlm, n, race, sex, cohort_year, segments = NULL,
                                 summarise = NULL, combine = NULL, attach_run_info = FALSE,
                                 original_config = NULL, dataset = NULL, cpd = NULL) {
  cpd <- .vlm_check_run_arguments(vlm, summarise, combine, attach_run_info, original_config,
                                  dataset, cpd)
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
  chunks <- .vlm_chunk_count(min(S, n), n, if (is.null(dataset)) Inf else .vlm_dataset_chunk)
  jobs <- .vlm_chunk_jobs(n, S, chunks, function(offset, count) list(person = person))
  run <- list(persons = n, segments = S, varying = character(), cpd = cpd,
              checksums = .vlm_table_checksums(.vlm_table_paths(vlm)))
  sent <- .vlm_dispatch(vlm, jobs, run, summarise, combine, TRUE, dataset)
  result <- sent$result
  summarised <- !is.null(summarise) || !is.null(dataset)
  if (!summarised) {
    result <- .vlm_assembled_histories(vlm, result, list(), S, person, cpd,
                                       "vlm_run_future_fixed", attach_run_info)
  }
  if (!attach_run_info) return(result)
  if (is.null(original_config)) {
    original_config <- list(individuals = n, race = person$race, sex = person$sex,
                            cohort_year = person$birth_cohort)
  }
  .vlm_future_bundle(vlm, result, S, n, summarised = summarised, cohort = person$birth_cohort,
                     original_config = original_config, threads = sent$threads,
                     fixed = list(`repeat` = n, race = person$race, sex = person$sex))
}

# ---- Arguments and the segment count ----

# Returns the run's cigarettes-per-day format: `cpd`, or the object's.
.vlm_check_run_arguments <- function(vlm, summarise, combine, attach_run_info, original_config,
                                     dataset = NULL, cpd = NULL) {
  .vlm_check_engine(vlm)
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
  cpd <- .vlm_cpd_argument(vlm, cpd)
  if (identical(cpd, "runs") && !is.null(summarise)) {
    stop("cpd = \"runs\" gives the runs beside the histories, which summarise does not ",
         "see: give summarise with cpd \"none\", \"sparse\" or \"legacy\"", call. = FALSE)
  }
  cpd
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
  S <- .vlm_segments_argument(vlm, segments, n)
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

# Sends the jobs to the plan's workers, one future each. Returns `result`:
# the combined summaries, or the finished dataset when the histories go to
# the folder `dataset` (without summarise), or else the history columns of the
# whole run, assembled as each job's part arrives; and `threads`, the engine
# threads each job ran on. Progress counts segments.
.vlm_dispatch <- function(vlm, jobs, run, summarise, combine, each_segment, dataset) {
  collecting <- is.null(summarise) && is.null(dataset)
  writing <- NULL
  if (!is.null(dataset)) {
    writing <- .vlm_dataset_begin(dataset)
    on.exit(.vlm_dataset_abandon(writing))
  }
  segments <- sum(vapply(jobs, function(job) length(job$counts), numeric(1)))
  progress <- progressr::progressor(steps = segments)
  shared <- list(config = .vlm_worker_config(vlm), cpd = .vlm_travel_cpd(run$cpd, collecting),
                 persons = run$persons, segments = run$segments, varying = run$varying,
                 each_segment = each_segment, progress = progress, checksums = run$checksums,
                 dataset = writing$staging)
  # The columns of the whole run are made once the jobs are on their way, so
  # that making them (and the garbage collection it may start) costs the
  # caller's wait for the workers, not their start.
  assembly <- NULL
  assemble <- function() {
    if (collecting && is.null(assembly)) assembly <<- history_assembly(run$persons, run$cpd)
    assembly
  }
  done <- .vlm_send_jobs(jobs, shared, summarise, function(i, value) {
    if (collecting) {
      assembly_add(assemble(), jobs[[i]]$first_row, sum(jobs[[i]]$counts), value$columns)
    }
    value$columns <- NULL
    value
  }, waiting = assemble)
  threads <- vapply(done, `[[`, 0L, "threads")
  if (!is.null(writing)) {
    description <- .vlm_dataset_description(vlm, run$persons, run$segments, run$checksums,
                                            .vlm_future_dataset_columns(run$varying, run$cpd),
                                            run$cpd)
    written <- .vlm_dataset_finish(writing, description, do.call(c, lapply(done, `[[`, "parts")))
  }
  result <- if (collecting) {
    assembly_columns(assemble())
  } else if (!is.null(summarise)) {
    values <- do.call(c, lapply(done, `[[`, "values"))
    if (is.null(combine)) .vlm_default_combine(values) else combine(values)
  } else {
    written
  }
  list(result = result, threads = threads)
}

# What the workers give for cigarettes per day in format `cpd`: for a result
# the caller assembles, runs as integer columns, of every listed age when the
# caller makes texts of them; where the histories stay on the workers
# (summarised, or written to a dataset), the format itself.
.vlm_travel_cpd <- function(cpd, collecting) {
  if (collecting && cpd %in% c("sparse", "legacy")) "listed_runs" else cpd
}

# The columns of the tables of a dataset of a run on future workers: its
# histories keep the person columns the one-machine result keeps.
.vlm_future_dataset_columns <- function(varying, cpd) {
  person <- structure(rep("int32", length(varying)), names = varying)
  .vlm_dataset_tables(person, cpd)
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

# The result of a run from the assembled `columns`: the data frame of the
# one-machine run (its `varying` person columns first) as histories, the
# person values constant over the run beside it and, with cpd "runs", its
# runs. A bundle holds the data frame itself, as the one-machine bundle does,
# unless it has runs to carry.
.vlm_assembled_histories <- function(vlm, columns, varying, S, constants, cpd, made_by,
                                     bundled) {
  frame <- .vlm_histories_frame(varying, list(columns))
  if (bundled && !identical(cpd, "runs")) return(frame)
  .vlm_future_histories(vlm, frame, S, constants, made_by, cpd = cpd,
                        cpd_runs = columns$cpd_runs)
}

.vlm_history_columns <- c("smoking_initiation_age", "smoking_cessation_age", "age_at_death",
                          "cigarettes_per_day")

# The result data frame as the one-machine run builds it: the varying person
# columns, then the history columns of every segment in order (one segment's
# as they are, without a copy).
.vlm_histories_frame <- function(varying, segments) {
  columns <- varying
  for (name in intersect(.vlm_history_columns, names(segments[[1]]))) {
    columns[[name]] <- if (length(segments) == 1L) {
      segments[[1]][[name]]
    } else {
      unlist(lapply(segments, `[[`, name), use.names = FALSE)
    }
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
.vlm_future_bundle <- function(vlm, result, S, n, summarised, cohort, original_config, threads,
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
  run_info$threads <- threads
  run_info$future_plan <- setdiff(class(future::plan()), c("FutureStrategy", "tweaked"))[1]
  list(results = result, original_config = original_config, repro_config = repro,
       run_info = run_info)
}
