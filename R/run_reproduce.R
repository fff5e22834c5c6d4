# Running a recorded simulation again, and telling whether a result is the
# recorded one.

vlm_reproduce <- function(record, persons = NULL, tables = NULL, threads = NULL) {
  record <- .vlm_as_record(record)
  .vlm_check_record_software(record)
  vlm <- .vlm_engine_on_tables(record$tables, tables)
  settings <- record$settings
  strategy <- .vlm_record_text(record, c("settings", "rng_strategy"))
  if (strategy != vlm$rng_strategy) suppressMessages(vlm$rng_strategy <- strategy)
  seeds <- .vlm_number_of(settings$seeds, "seed")
  if (strategy == "MersenneTwister") vlm$mt_seeds <- seeds else vlm$rngstream_seed <- seeds
  vlm$immediate_cessation_year <- .vlm_record_count(record,
                                                    c("settings", "immediate_cessation_year"))
  segments <- .vlm_record_count(record, c("settings", "number_of_segments"))
  cpd <- .vlm_record_text(record, c("settings", "cpd_format"))
  missing <- .vlm_record_missing(record)

  kept <- record$persons
  if (!is.null(kept$cohort)) {
    if (!is.null(persons)) {
      stop("The record is of a cohort, whose persons it keeps: give no persons", call. = FALSE)
    }
    cohort <- lapply(kept$cohort, function(v) as.integer(unlist(v)))
    return(vlm_simulate_cohort(vlm, n = .vlm_record_count(record, c("persons", "rows")),
                               birth_cohort = cohort$birth_cohort, sex = cohort$sex,
                               race = cohort$race, threads = threads, segments = segments,
                               cpd = cpd, missing = missing))
  }
  people <- .vlm_persons_to_reproduce(record, persons)
  vlm_simulate(vlm, people, threads = threads, segments = segments, cpd = cpd,
               missing = missing)
}

# The recorded persons, or `persons` when given (or when the record keeps only
# their checksum), checked against the checksum.
.vlm_persons_to_reproduce <- function(record, persons) {
  kept <- record$persons
  if (is.null(persons)) {
    if (is.null(kept$columns)) {
      stop("The record keeps only the checksum of its persons: give them as persons",
           call. = FALSE)
    }
    return(.vlm_decode_persons(kept))
  }
  if (!is.data.frame(persons)) persons <- as.data.frame(persons)
  wanted <- .vlm_record_count(record, c("persons", "rows"))
  if (nrow(persons) != wanted) {
    stop("persons has ", nrow(persons), " rows; the recorded run had ", wanted, call. = FALSE)
  }
  missing_columns <- setdiff(c("race", "sex", "birth_cohort"), names(persons))
  if (length(missing_columns) > 0L ||
      !identical(.vlm_persons_md5(persons), .vlm_record_text(record, c("checksums", "persons")))) {
    stop("persons are not those of the recorded run (their race, sex and birth_cohort ",
         "columns have another checksum)", call. = FALSE)
  }
  persons
}

.vlm_check_record_software <- function(record) {
  made <- .vlm_record_text(record, c("software", "package_version"))
  here <- as.character(utils::packageVersion("Velmora"))
  if (!identical(made, here)) {
    warning("The record was made with Velmora ", made, "; this is Velmora ", here,
            ": vlm_verify() tells whether the histories are the same", call. = FALSE)
  }
}

vlm_verify <- function(record, result) {
  record <- .vlm_as_record(record)
  if (!.vlm_is_results(result)) {
    stop("result must be the result of a run (a data frame with the columns ",
         paste(.vlm_age_columns, collapse = ", "), ")", call. = FALSE)
  }
  wanted <- .vlm_record_count(record, c("run", "persons"))
  if (nrow(result) != wanted) {
    return(.vlm_not_verified(sprintf("the result has %s rows; the recorded run had %s",
                                     format(nrow(result), big.mark = ","),
                                     format(wanted, big.mark = ","))))
  }
  differences <- character()
  columns <- if (.vlm_is_histories(result)) {
    .vlm_engine_person_columns(result)
  } else {
    lapply(stats::setNames(nm = c("race", "sex", "birth_cohort")), function(col) {
      if (col %in% names(result)) as.integer(result[[col]]) else rep(NA_integer_, nrow(result))
    })
  }
  unknown <- names(columns)[vapply(columns, function(v) length(v) > 0L && all(is.na(v)), TRUE)]
  if (length(unknown) > 0L) {
    differences <- c(differences, paste0("the result does not say the ",
                                         paste(unknown, collapse = ", "), " of its persons"))
  } else if (!identical(.vlm_persons_md5(columns),
                        .vlm_record_text(record, c("checksums", "persons")))) {
    differences <- c(differences, "its persons (race, sex, birth_cohort) are not the recorded ones")
  }
  cpd <- .vlm_record_text(record, c("settings", "cpd_format"))
  has <- if (!is.null(attr(result, "cpd_runs"))) {
    "runs"
  } else if ("cigarettes_per_day" %in% names(result)) {
    "texts"
  } else {
    "none"
  }
  kept <- switch(cpd, runs = "runs", none = "none", "texts")
  if (!identical(has, kept)) {
    differences <- c(differences, paste0("it holds ", c(runs = "runs of cigarettes per day",
                                                        texts = "cigarettes per day texts",
                                                        none = "no cigarettes per day")[[has]],
                                         "; the recorded run kept cpd \"", cpd, "\""))
  } else if (!identical(.vlm_histories_md5(result),
                        .vlm_record_text(record, c("checksums", "histories")))) {
    differences <- c(differences, "its histories are not the recorded ones")
  }
  if (length(differences) == 0L) TRUE else .vlm_not_verified(differences)
}

.vlm_not_verified <- function(differences) structure(FALSE, differences = differences)
