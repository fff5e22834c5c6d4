# Run records: everything needed to run a simulation again in a new session,
# on another machine or library, and to tell whether a result is the recorded
# one. A record holds only texts, whole numbers and lists of them, so that it
# survives saveRDS() and a JSON round trip alike.

.vlm_record_name <- "Velmora run record"
.vlm_record_version <- 1L
.vlm_cohort_runs <- c("vlm_simulate_cohort", "vlm_run_future_fixed")

vlm_run_record <- function(result, persons = TRUE) {
  if (!.vlm_is_histories(result)) {
    stop("result must be what vlm_simulate(), vlm_simulate_cohort() or vlm_run_future() ",
         "returned", call. = FALSE)
  }
  if (isTRUE(attr(result, "subset"))) {
    stop("result holds rows or columns taken from a run; a record is made of the whole ",
         "result of a run", call. = FALSE)
  }
  if (!is.logical(persons) || length(persons) != 1L || is.na(persons)) {
    stop("persons must be TRUE (keep the persons in the record) or FALSE (keep their ",
         "checksum only)", call. = FALSE)
  }
  settings <- attr(result, "settings")
  made_by <- attr(result, "made_by")
  engine_columns <- .vlm_engine_person_columns(result)
  software <- attr(result, "software")
  record <- list(
    record = .vlm_record_name,
    record_version = .vlm_record_version,
    created = format(Sys.time(), "%Y-%m-%d %H:%M:%S %Z"),
    software = list(package = "Velmora", package_version = software$package_version,
                    core_version = software$core_version, r_version = R.version$version.string,
                    platform = R.version$platform),
    run = list(made_by = made_by, persons = nrow(result),
               segments = attr(result, "segments")),
    settings = list(rng_strategy = settings$rng_strategy,
                    seeds = .vlm_exact_text(attr(result, "seed")),
                    number_of_segments = attr(result, "segments"),
                    cpd_format = attr(result, "cpd"),
                    missing_as_na = identical(attr(result, "missing"), "NA"),
                    immediate_cessation_year = settings$immediate_cessation_year),
    tables = .vlm_tables_record(settings, attr(result, "scenario")),
    persons = .vlm_record_persons(result, made_by, engine_columns, persons),
    checksums = list(persons = .vlm_persons_md5(engine_columns),
                     histories = .vlm_histories_md5(result))
  )
  structure(record, class = c("vlm_run_record", "list"))
}

# A cohort is its request; other persons are their columns (those of the
# input for vlm_simulate(), race, sex and birth_cohort otherwise), or nothing.
.vlm_record_persons <- function(result, made_by, engine_columns, keep) {
  n <- nrow(result)
  if (made_by %in% .vlm_cohort_runs) {
    first <- lapply(engine_columns, function(v) if (n > 0L) v[1] else NA_integer_)
    return(list(rows = n, cohort = first))
  }
  if (!keep) return(list(rows = n))
  columns <- if (identical(made_by, "vlm_simulate")) {
    as.list(as.data.frame(result))[setdiff(names(result), .vlm_history_columns)]
  } else {
    engine_columns
  }
  .vlm_encode_persons(structure(columns, class = "data.frame", row.names = .set_row_names(n)))
}

# A record as vlm_run_record() made it, from itself or from what a JSON reader
# gave back (vectors as lists, scalars unboxed or not).
.vlm_as_record <- function(record) {
  if (is.list(record)) record <- .vlm_simplified(unclass(record))
  if (!is.list(record) || !identical(record$record, .vlm_record_name)) {
    stop("record must be what vlm_run_record() returned, or read back with ",
         "vlm_read_record()", call. = FALSE)
  }
  version <- suppressWarnings(as.integer(unlist(record$record_version)))
  if (length(version) != 1L || is.na(version) || version > .vlm_record_version) {
    stop("The record is of record version ", paste(unlist(record$record_version)),
         "; this version of Velmora reads record version ", .vlm_record_version,
         " (a newer Velmora made it?)", call. = FALSE)
  }
  for (part in c("run", "settings", "tables", "persons", "checksums")) {
    if (!is.list(record[[part]])) {
      stop("The record has no ", part, " part: it is not a whole run record", call. = FALSE)
    }
  }
  structure(record, class = c("vlm_run_record", "list"))
}

# Lists of single values (JSON arrays a reader left as lists) as vectors,
# null as NA, at every depth; objects stay lists.
.vlm_simplified <- function(x) {
  if (!is.list(x)) return(x)
  single <- function(v) is.null(v) || (is.atomic(v) && length(v) == 1L)
  if (is.null(names(x)) && length(x) > 0L && all(vapply(x, single, logical(1)))) {
    return(unlist(lapply(x, function(v) if (is.null(v)) NA else v), use.names = FALSE))
  }
  out <- lapply(x, .vlm_simplified)
  names(out) <- names(x)
  out
}

.vlm_record_text <- function(x, path) {
  value <- x
  for (name in path) value <- value[[name]]
  value <- unlist(value, use.names = FALSE)
  if (length(value) != 1L || is.na(value)) {
    stop("The record has no ", paste(path, collapse = "$"), call. = FALSE)
  }
  as.character(value)
}

# How the recorded run wrote events that did not happen: "-999" or "NA".
.vlm_record_missing <- function(x) {
  na <- as.logical(.vlm_record_text(x, c("settings", "missing_as_na")))
  if (is.na(na)) stop("The record's settings$missing_as_na is not TRUE or FALSE", call. = FALSE)
  if (na) "NA" else "-999"
}

.vlm_record_count <- function(x, path) {
  value <- suppressWarnings(as.integer(.vlm_record_text(x, path)))
  if (is.na(value) || value < 0L) {
    stop("The record's ", paste(path, collapse = "$"), " is not a count", call. = FALSE)
  }
  value
}

# ---- Saving and reading ----

as.character.vlm_run_record <- function(x, ...) {
  as.character(jsonlite::toJSON(unclass(x), auto_unbox = TRUE, pretty = TRUE, digits = NA))
}

vlm_write_record <- function(record, file) {
  record <- .vlm_as_record(record)
  format <- .vlm_record_format(file)
  if (format == "json") {
    writeLines(as.character(record), file, useBytes = TRUE)
  } else {
    saveRDS(record, file)
  }
  invisible(file)
}

vlm_read_record <- function(file) {
  format <- .vlm_record_format(file)
  if (!file.exists(file)) stop("No record file ", file, call. = FALSE)
  record <- if (format == "json") {
    tryCatch(jsonlite::fromJSON(file, simplifyVector = TRUE), error = function(e) {
      stop("Cannot read ", file, " as JSON: ", conditionMessage(e), call. = FALSE)
    })
  } else {
    readRDS(file)
  }
  .vlm_as_record(record)
}

.vlm_record_format <- function(file) {
  if (!is.character(file) || length(file) != 1L || is.na(file) || !nzchar(file)) {
    stop("file must be the path of a .json or .rds file", call. = FALSE)
  }
  format <- tolower(tools::file_ext(file))
  if (!format %in% c("json", "rds")) {
    stop("file must end in .json (a JSON text) or .rds (saveRDS); ", file, " does neither",
         call. = FALSE)
  }
  format
}

# ---- Printing ----

format.vlm_run_record <- function(x, ...) {
  x <- .vlm_as_record(x)
  run <- x$run
  settings <- x$settings
  persons <- .vlm_record_count(x, c("run", "persons"))
  segments <- .vlm_record_count(x, c("run", "segments"))
  seeds <- paste(unlist(settings$seeds), collapse = " ")
  kept <- x$persons
  who <- if (!is.null(kept$cohort)) {
    cohort <- lapply(kept$cohort, unlist)
    sprintf("a cohort of race %s, sex %s, born %s", cohort$race, cohort$sex, cohort$birth_cohort)
  } else if (!is.null(kept$columns)) {
    paste0("kept (columns ", paste(names(kept$columns), collapse = ", "), ")")
  } else {
    "their checksum only: give them to vlm_reproduce()"
  }
  c(paste0("<Velmora run record> made ", unlist(x$created), " with Velmora ",
           unlist(x$software$package_version), " (core ", unlist(x$software$core_version), ")"),
    paste0("  run:       ", unlist(run$made_by), "(), ", format(persons, big.mark = ","),
           if (persons == 1L) " person" else " persons", ", ",
           format(segments, big.mark = ","), if (segments == 1L) " segment" else " segments"),
    paste0("  settings:  ", unlist(settings$rng_strategy), " seed ", seeds, "; cpd \"",
           unlist(settings$cpd_format), "\"; missing ", .vlm_record_missing(x)),
    paste0("  tables:    ", .vlm_tables_text(x$tables)),
    paste0("  persons:   ", who),
    paste0("  checksums: persons ", unlist(x$checksums$persons), ", histories ",
           unlist(x$checksums$histories)))
}

print.vlm_run_record <- function(x, ...) {
  cat(format(x), sep = "\n")
  invisible(x)
}

.vlm_tables_text <- function(tables) {
  switch(unlist(tables$source),
    package = "package default tables (extdata/2018)",
    folder = unlist(tables$folder),
    scenario = {
      name <- unlist(tables$scenario$name)
      paste0(if (is.null(name)) "scenario" else paste0("scenario \"", name, "\""), " on ",
             .vlm_tables_text(tables$scenario$base))
    },
    unlist(tables$source))
}
