# The persons of a run as the front doors judge them: the engine refuses the
# same persons (its messages count rows from 0 and name no valid range, as
# VLMInterface specifies), and when it does, the front door says, in the
# engine's order of checks, which row of which column holds what, and what
# the tables hold instead. Explaining only after a refusal keeps runs of good
# persons free of a second pass over them.

.vlm_person_columns <- c("race", "sex", "birth_cohort")

# The engine's messages for persons it refuses.
.vlm_person_refusals <- c(
  "^Found the following columns: ",
  "^Invalid value of '.*' for (race|sex|birth_cohort) at index ",
  "^Column (race|sex|birth_cohort) has ",
  "^Invalid (Year of Birth|Sex Value|Race Value|Race/Sex Combination)"
)

# `expr` (an engine run or check of `persons`), its refusal of a person
# explained. `cohort`: the persons are one cohort's, named without rows.
.vlm_explaining_persons <- function(vlm, persons, expr, cohort = FALSE) {
  tryCatch(expr, error = function(e) {
    message <- conditionMessage(e)
    refused <- any(vapply(.vlm_person_refusals, grepl, logical(1), x = message))
    problem <- if (refused) .vlm_person_problem(persons, .vlm_shape_reader(vlm))
    if (is.null(problem)) stop(e)
    .vlm_stop_person(problem, cohort)
  })
}

# Stops with the front door's message when a person would be refused.
.vlm_check_persons <- function(vlm, persons) {
  problem <- .vlm_person_problem(persons, .vlm_shape_reader(vlm))
  if (!is.null(problem)) .vlm_stop_person(problem, cohort = FALSE)
  invisible(persons)
}

# The tables' shape, read once when first needed; NULL when they cannot be
# read (the engine's own error then stands).
.vlm_shape_reader <- function(vlm) {
  shape <- NULL
  function() {
    if (is.null(shape)) shape <<- tryCatch(vlm$get_data_shape(), error = function(e) FALSE)
    if (isFALSE(shape)) NULL else shape
  }
}

.vlm_stop_person <- function(problem, cohort) {
  stop(structure(class = c("vlm_person_error", "error", "condition"), list(
    message = .vlm_person_message(problem, cohort), call = NULL,
    column = problem$column, row = problem$row)))
}

# The first problem the engine would find, as list(column, row, value, rule),
# or NULL. The engine reads the sex column, then birth_cohort, then race, then
# checks each person against the tables.
.vlm_person_problem <- function(persons, shape) {
  absent <- setdiff(.vlm_person_columns, names(persons))
  if (length(absent) > 0L) {
    listed <- if (length(names(persons)) == 0L) "it has no columns" else
      paste("its columns:", paste(names(persons), collapse = ", "))
    return(list(column = absent[1], row = NA_integer_, value = NA,
                rule = paste0("persons must have the columns race, sex and birth_cohort; ",
                              "it has no ", paste(absent, collapse = ", "), " (", listed, ")")))
  }
  values <- list()
  for (column in c("sex", "birth_cohort", "race")) {
    read <- .vlm_whole_numbers_of(persons[[column]])
    values[[column]] <- read$values
    limit <- switch(column, sex = function(v) !v %in% c(0, 1),
                    birth_cohort = function(v) v > 2100 | v < -.Machine$integer.max,
                    race = function(v) abs(v) > .Machine$integer.max)
    suspect <- which(is.na(read$values) | read$refused | limit(read$values))
    if (length(suspect) > 0L) {
      i <- suspect[1]
      return(.vlm_column_problem(column, i, read, shape))
    }
  }
  .vlm_table_problem(values, shape)
}

# The values of a person column as the engine reads them: numbers, NA where
# missing; `refused` marks values it does not take, of the `kind` named.
.vlm_whole_numbers_of <- function(x) {
  kind <- if (is.factor(x)) "a factor" else if (is.logical(x)) "logical values" else
    if (is.complex(x)) "complex numbers"
  if (!is.null(kind)) {
    values <- rep(NA_real_, length(x))
    refused <- !is.na(x)
  } else {
    # Text is read as numbers, as the engine reads it.
    values <- suppressWarnings(as.numeric(x))
    refused <- (!is.na(x) & is.na(values)) | is.nan(values) |
      (!is.na(values) & (!is.finite(values) | values != trunc(values)))
    values[refused] <- NA
  }
  list(x = x, values = values, refused = refused, kind = kind)
}

.vlm_value_text <- function(value) {
  if (is.factor(value) || is.character(value)) return(paste0("\"", as.character(value), "\""))
  if (is.numeric(value) && !is.nan(value)) return(format(value, scientific = FALSE, digits = 15L))
  as.character(value)
}

.vlm_column_problem <- function(column, i, read, shape) {
  value <- .vlm_value_text(read$x[i])
  rule <- if (read$refused[i]) {
    paste0("must hold whole numbers", if (!is.null(read$kind)) paste(", not", read$kind))
  } else if (is.na(read$values[i])) {
    "missing"
  } else if (column == "sex") {
    .vlm_sex_rule(shape())
  } else if (column == "birth_cohort") {
    .vlm_birth_cohort_rule(shape())
  } else {
    .vlm_race_rule(shape())
  }
  list(column = column, row = i, value = value, rule = rule)
}

# Each person against the tables, in the engine's order: year of birth, sex,
# race, the race 1 and sex 1 combination.
.vlm_table_problem <- function(values, shape) {
  tables <- shape()
  if (is.null(tables)) return(NULL)
  ranges <- .vlm_year_ranges(tables$cohort_start_years, tables$cohort_end_years)
  born <- values$birth_cohort
  at <- findInterval(born, ranges$low)
  in_window <- at > 0L & born <= c(-Inf, ranges$high)[at + 1L]
  faults <- cbind(birth_cohort = !in_window,
                  sex = values$sex < 0 | values$sex >= tables$num_sexes,
                  race = values$race < 0 | values$race >= tables$num_races,
                  combination = values$race == 1 & values$sex == 1)
  rows <- which(rowSums(faults) > 0L)
  if (length(rows) == 0L) return(NULL)
  i <- rows[1]
  column <- colnames(faults)[faults[i, ]][1]
  if (column == "combination") {
    return(list(column = "race", row = i, value = NA, combination = TRUE,
                rule = "a combination the engine does not simulate"))
  }
  rule <- switch(column, birth_cohort = .vlm_birth_cohort_rule(tables),
                 sex = .vlm_sex_rule(tables), race = .vlm_race_rule(tables))
  list(column = column, row = i, value = format(values[[column]][i], scientific = FALSE),
       rule = rule)
}

.vlm_sex_rule <- function(shape) {
  if (!is.null(shape) && shape$num_sexes == 1L) return("the tables hold sex 0 (Male) only")
  "sex must be 0 (Male) or 1 (Female)"
}

.vlm_race_rule <- function(shape) {
  if (is.null(shape)) return("race must be a code of the tables")
  races <- shape$num_races
  if (races == 1L) return("the tables hold race 0 (All Races) only")
  paste0("the tables hold races 0 to ", races - 1L)
}

.vlm_birth_cohort_rule <- function(shape) {
  if (is.null(shape)) return("years of birth go up to 2100")
  paste("the tables hold years of birth", .vlm_year_ranges_text(shape$cohort_start_years,
                                                                 shape$cohort_end_years))
}

# The years of birth of the cohort windows as ranges low to high, windows
# joined where they meet or overlap, in order.
.vlm_year_ranges <- function(starts, ends) {
  if (length(starts) == 0L) return(list(low = numeric(), high = numeric()))
  o <- order(starts)
  starts <- starts[o]
  ends <- ends[o]
  new_range <- c(TRUE, starts[-1] > cummax(ends)[-length(ends)] + 1L)
  list(low = starts[new_range],
       high = unname(vapply(split(ends, cumsum(new_range)), max, numeric(1))))
}

# "1890 to 2100", or "1890 to 1949 and 1960 to 2100": the ranges cut at 2100,
# the last year of birth a run takes.
.vlm_year_ranges_text <- function(starts, ends) {
  if (length(starts) == 0L) return("none (the tables have no cohorts)")
  ranges <- .vlm_year_ranges(starts, ends)
  low <- ranges$low
  high <- ranges$high
  beyond <- high > 2100
  high <- pmin(high, 2100)
  keep <- low <= high
  text <- ifelse(low[keep] == high[keep], low[keep], paste(low[keep], "to", high[keep]))
  if (length(text) > 4L) text <- c(text[1:3], "...", text[length(text)])
  out <- if (length(text) <= 1L) text else
    paste(paste(text[-length(text)], collapse = ", "), "and", text[length(text)])
  if (any(beyond)) out <- paste0(out, " (a run takes none after 2100)")
  out
}

.vlm_person_message <- function(problem, cohort) {
  if (is.na(problem$row)) return(problem$rule)
  column <- problem$column
  if (isTRUE(problem$combination)) {
    pair <- "race 1 (White) with sex 1 (Female)"
    return(if (cohort) paste(pair, "is", problem$rule) else
      paste0("persons has ", pair, " in row ", problem$row, ", ", problem$rule))
  }
  if (identical(problem$rule, "missing")) {
    return(if (cohort) paste(column, "is missing (NA)") else
      paste0("persons$", column, " is missing (NA) in row ", problem$row))
  }
  if (startsWith(problem$rule, "must hold whole numbers")) {
    return(if (cohort) paste0(column, " must be one whole number, not ", problem$value) else
      paste0("persons$", column, " ", problem$rule, ": row ", problem$row, " holds ",
             problem$value))
  }
  if (cohort) paste0(column, " is ", problem$value, ": ", problem$rule) else
    paste0("persons$", column, " is ", problem$value, " in row ", problem$row, ": ", problem$rule)
}
