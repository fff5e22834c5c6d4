# The persons of a run as a run record keeps them: every column as texts that
# read back to the same values (JSON writers keep 15 digits of a double at
# most), runs of equal values stored once, and checksums of what the engine
# reads (race, sex, birth_cohort) and of what it wrote (the histories).

.vlm_json_words <- c("NA", "NaN", "Inf", "-Inf")

.vlm_encode_persons <- function(persons) {
  columns <- lapply(names(persons), function(name) .vlm_encode_column(persons[[name]], name))
  list(rows = nrow(persons), columns = stats::setNames(columns, names(persons)))
}

.vlm_encode_column <- function(x, name) {
  kind <- if (is.factor(x)) {
    "factor"
  } else if (is.object(x) || !is.atomic(x) || is.complex(x) || is.raw(x)) {
    stop("The persons column ", name, " holds ", class(x)[1], " values, which a record ",
         "does not keep: record the persons' checksum only (persons = FALSE) and give ",
         "them to vlm_reproduce()", call. = FALSE)
  } else {
    typeof(x)
  }
  out <- list(type = kind)
  if (kind == "factor") {
    out$levels <- levels(x)
    x <- as.integer(x)
  }
  text <- if (kind == "double") .vlm_exact_text(x) else as.character(x)
  # JSON readers take an array of such texts for numbers or missing values.
  if (kind == "character" && any(text %in% .vlm_json_words)) {
    text <- ifelse(is.na(text), NA_character_, paste0("'", text))
    out$quoted <- TRUE
  }
  runs <- rle(text)
  # rle() keeps each NA apart; runs pay off when long.
  if (length(runs$values) * 2L < length(text)) {
    out$values <- runs$values
    out$lengths <- runs$lengths
  } else {
    out$values <- text
  }
  out
}

.vlm_decode_persons <- function(persons) {
  columns <- persons$columns
  rows <- as.integer(persons$rows)
  if (length(rows) != 1L || is.na(rows) || !is.list(columns) || length(columns) == 0L) {
    stop("The record's persons are not readable (rows and columns)", call. = FALSE)
  }
  decoded <- lapply(names(columns), function(name) .vlm_decode_column(columns[[name]], name, rows))
  structure(stats::setNames(decoded, names(columns)), class = "data.frame",
            row.names = .set_row_names(rows))
}

# Values as texts, from a vector or from a JSON reader's list (null as NULL).
.vlm_texts_of <- function(values) {
  if (!is.list(values)) return(as.character(values))
  vapply(values, function(v) if (length(v) == 0L) NA_character_ else as.character(v), "")
}

.vlm_decode_column <- function(column, name, rows) {
  text <- .vlm_texts_of(column$values)
  if (!is.null(column$lengths)) text <- rep.int(text, as.integer(.vlm_texts_of(column$lengths)))
  if (isTRUE(as.logical(unlist(column$quoted)))) text <- substring(text, 2L)
  if (length(text) != rows) {
    stop("The record's persons column ", name, " has ", length(text), " values for ", rows,
         " rows", call. = FALSE)
  }
  type <- column$type
  switch(type,
    integer = as.integer(text),
    double = as.numeric(text),
    character = text,
    logical = as.logical(text),
    factor = factor(.vlm_texts_of(column$levels)[as.integer(text)],
                    levels = .vlm_texts_of(column$levels)),
    stop("The record's persons column ", name, " is of type ", type, ", which this version ",
         "of Velmora does not read", call. = FALSE)
  )
}

# Checksum of the persons as the engine reads them.
.vlm_persons_md5 <- function(columns) {
  .vlm_content_md5(unname(lapply(columns[c("race", "sex", "birth_cohort")], as.integer)))
}

# Checksum of the histories, -999 for an event that did not happen whichever
# way the result writes it, with the cigarettes per day the run kept.
.vlm_histories_md5 <- function(x) {
  ages <- lapply(x[.vlm_age_columns], function(age) {
    age <- as.integer(age)
    age[is.na(age)] <- -999L
    age
  })
  cpd <- if ("cigarettes_per_day" %in% names(x)) as.character(x$cigarettes_per_day)
  runs <- attr(x, "cpd_runs")
  if (!is.null(runs)) runs <- lapply(unclass(runs)[c("person", "from_age", "to_age", "cpd")],
                                     as.integer)
  .vlm_content_md5(unname(c(ages, list(cpd, runs))))
}
