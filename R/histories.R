# The class of simulated histories: a data frame of one row per person that
# records how it was made (persons, segments, seed, tables, settings), so that
# it prints with a header, summarises without averaging sentinels and can be
# turned into a run record. Taking rows keeps the runs of cigarettes per day in
# step with them; taking away a history column leaves a plain data frame.

# Attributes that describe the run rather than the table.
.vlm_run_attributes <- c("persons", "segments", "rng_strategy", "seed",
                         "immediate_cessation_year", "cpd", "missing", "tables", "settings",
                         "scenario", "constants", "cpd_runs", "made_by", "software", "subset")

# The histories of a run of `vlm` in S segments: `columns` (persons' columns,
# then the history columns), the persons' values the run left out
# (`constants`) and the runs of cigarettes per day when kept.
.vlm_new_histories <- function(columns, n, vlm, segments, cpd, missing = "-999",
                               constants = list(), cpd_runs = NULL, made_by = "vlm_simulate") {
  files <- c(initiation = vlm$initiation_filename, cessation = vlm$cessation_filename,
             mortality = vlm$mortality_filename, cpd = vlm$cpd_filename)
  settings <- vlm$getConfig()
  settings$timestamp <- NULL
  settings$num_threads <- NULL
  settings$number_of_segments <- as.integer(segments)
  settings$cpd_format <- cpd
  if (identical(missing, "NA")) columns <- .vlm_missing_as_na(columns)
  result <- structure(columns, names = names(columns), row.names = .set_row_names(n),
                      class = c("vlm_histories", "data.frame"))
  attr(result, "persons") <- as.integer(n)
  attr(result, "segments") <- as.integer(segments)
  attr(result, "rng_strategy") <- vlm$rng_strategy
  attr(result, "seed") <- vlm$get_current_seeds()
  attr(result, "immediate_cessation_year") <- vlm$immediate_cessation_year
  attr(result, "cpd") <- cpd
  attr(result, "missing") <- missing
  attr(result, "tables") <- stats::setNames(file.path(vlm$input_data_folder, files), names(files))
  attr(result, "settings") <- settings
  attr(result, "scenario") <- .vlm_scenario_definition(vlm)
  attr(result, "constants") <- constants
  attr(result, "made_by") <- made_by
  attr(result, "software") <- list(package_version = as.character(getNamespaceVersion("Velmora")),
                                   core_version = vlm$get_vlm_core_version())
  if (!is.null(cpd_runs)) {
    attr(result, "cpd_runs") <- structure(cpd_runs, class = "data.frame",
                                          row.names = .set_row_names(length(cpd_runs$person)))
  }
  result
}

# The histories of a run on future workers: the columns of the one-machine
# result, the persons' values it left out kept beside them, and the runs of
# cigarettes per day when the run kept them.
.vlm_future_histories <- function(vlm, frame, segments, constants, made_by,
                                  cpd = vlm$cpd_format, cpd_runs = NULL) {
  .vlm_new_histories(as.list(frame), nrow(frame), vlm, segments, cpd, constants = constants,
                     cpd_runs = cpd_runs, made_by = made_by)
}

.vlm_missing_choices <- c("-999", "NA")

.vlm_missing_argument <- function(missing) {
  if (!is.character(missing) || length(missing) != 1L || !missing %in% .vlm_missing_choices) {
    stop("missing must be \"-999\" (the engine's code for an event that did not happen) ",
         "or \"NA\"", call. = FALSE)
  }
  missing
}

# NA in place of -999 in the age columns (of a list of columns or a data
# frame): events that did not happen.
.vlm_missing_as_na <- function(result) {
  for (col in intersect(.vlm_age_columns, names(result))) {
    ages <- result[[col]]
    ages[ages == -999L] <- NA_integer_
    result[[col]] <- ages
  }
  result
}

# The arguments of the generic.
as.data.frame.vlm_histories <- function(x, row.names = NULL, optional = FALSE, ...) { # nolint
  for (name in .vlm_run_attributes) attr(x, name) <- NULL
  class(x) <- "data.frame"
  if (!is.null(row.names)) row.names(x) <- row.names
  x
}

# Rows taken keep their runs of cigarettes per day (renumbered, repeated for a
# row taken twice); a result without the three age columns is no longer
# histories. Either way it is no longer a whole run, which a record needs.
`[.vlm_histories` <- function(x, i, j, drop) {
  rows_taken <- nargs() >= 3L && !missing(i)
  out <- NextMethod()
  if (!is.data.frame(out) || !all(.vlm_age_columns %in% names(out))) {
    return(if (is.data.frame(out)) as.data.frame.vlm_histories(out) else out)
  }
  for (name in .vlm_run_attributes) attr(out, name) <- attr(x, name)
  class(out) <- class(x)
  attr(out, "persons") <- nrow(out)
  attr(out, "subset") <- TRUE
  runs <- attr(x, "cpd_runs")
  if (rows_taken && !is.null(runs)) {
    key <- structure(list(row = seq_len(nrow(x))), class = "data.frame",
                     row.names = attr(x, "row.names"))
    attr(out, "cpd_runs") <- .vlm_runs_of_rows(runs, key[i, , drop = FALSE]$row, nrow(x))
  }
  out
}

# Histories stacked: the rows in order, their runs of cigarettes per day
# numbered on when every part kept them; the header of the first, and no
# longer the whole result of one run. Anything else stacked with them makes a
# plain data frame.
# The argument of the generic.
rbind.vlm_histories <- function(..., deparse.level = 1) { # nolint
  parts <- list(...)
  plain <- lapply(parts, function(p) if (is.data.frame(p)) as.data.frame(p) else p)
  out <- do.call(rbind, c(plain, list(deparse.level = deparse.level)))
  if (!all(vapply(parts, .vlm_is_histories, logical(1)))) return(out)
  first <- parts[[1]]
  for (name in .vlm_run_attributes) attr(out, name) <- attr(first, name)
  class(out) <- class(first)
  attr(out, "persons") <- nrow(out)
  attr(out, "subset") <- TRUE
  runs <- lapply(parts, attr, "cpd_runs")
  attr(out, "cpd_runs") <- if (all(!vapply(runs, is.null, logical(1)))) {
    offsets <- cumsum(c(0L, vapply(parts, nrow, 0L)))
    moved <- Map(function(r, offset) {
      r <- unclass(r)
      r$person <- r$person + offset
      r
    }, runs, offsets[seq_along(runs)])
    columns <- lapply(names(moved[[1]]), function(col) unlist(lapply(moved, `[[`, col)))
    structure(stats::setNames(columns, names(moved[[1]])), class = "data.frame",
              row.names = .set_row_names(length(columns[[1]])))
  }
  out
}

# The runs of the persons `rows` (of `n`, NA for a row that is none), in that
# order, numbered by their place in `rows`. Runs come ordered by person.
.vlm_runs_of_rows <- function(runs, rows, n) {
  counts <- tabulate(runs$person, nbins = n)
  starts <- cumsum(c(1L, counts))[seq_len(n)]
  taken <- ifelse(is.na(rows), 0L, counts[rows])
  at <- sequence(taken, ifelse(is.na(rows), 1L, starts[rows]))
  out <- lapply(runs, `[`, at)
  out$person <- rep.int(seq_along(rows), taken)
  structure(out, class = "data.frame", row.names = .set_row_names(length(at)))
}

.vlm_is_histories <- function(x) inherits(x, "vlm_histories")

# The person columns of histories: race, sex and birth_cohort of every row,
# the columns the run left out filled from its constants.
.vlm_engine_person_columns <- function(x) {
  constants <- attr(x, "constants")
  n <- nrow(x)
  out <- lapply(c(race = "race", sex = "sex", birth_cohort = "birth_cohort"), function(col) {
    if (col %in% names(x)) return(as.integer(x[[col]]))
    value <- constants[[col]]
    rep_len(if (is.null(value)) NA_integer_ else as.integer(value), n)
  })
  out
}
