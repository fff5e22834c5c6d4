# Common ground of the result helpers: a run's result data frame completed with
# the race, sex and birth cohort columns that a run leaves out when they are
# constant, and the smoking status of each person at a given age.

.vlm_cutoff_year <- 2200L
.vlm_age_columns <- c("smoking_initiation_age", "smoking_cessation_age", "age_at_death")

.vlm_is_results <- function(x) {
  is.data.frame(x) && all(.vlm_age_columns %in% names(x))
}

# Returns a data frame with race, sex, birth_cohort (NA where unknown), init,
# cess, death and cpd (NA when the run wrote no cigarettes_per_day column).
.vlm_results <- function(results, race = NULL, sex = NULL, birth_cohort = NULL) {
  known <- list(race = race, sex = sex, birth_cohort = birth_cohort)
  if (is.list(results) && !is.data.frame(results) && is.data.frame(results$results)) {
    # A bundle: its reproducibility list names the constants of the run.
    repro <- results$repro_config
    from_repro <- list(race = repro$race, sex = repro$sex, birth_cohort = repro$cohort_year)
    results <- results$results
    for (col in names(known)) {
      value <- from_repro[[col]]
      if (is.null(known[[col]]) && !(col %in% names(results)) &&
          length(value) == 1L && !is.na(value)) {
        known[[col]] <- value
      }
    }
  }
  if (.vlm_is_histories(results)) {
    # Histories keep the persons' values their run left out.
    constants <- attr(results, "constants")
    for (col in names(known)) {
      if (is.null(known[[col]]) && !(col %in% names(results)) && length(constants[[col]]) == 1L) {
        known[[col]] <- constants[[col]]
      }
    }
  }
  if (!.vlm_is_results(results)) {
    stop("results must be the result data frame of a run (columns ",
         paste(.vlm_age_columns, collapse = ", "), ") or a run bundle", call. = FALSE)
  }
  n <- nrow(results)
  out <- list()
  for (col in names(known)) {
    value <- known[[col]]
    if (col %in% names(results)) {
      if (!is.null(value)) {
        stop(col, " is a column of the results; give it as an argument only when ",
             "the run left it out", call. = FALSE)
      }
      value <- results[[col]]
    } else if (is.null(value)) {
      value <- NA_integer_
    } else if (!(length(value) %in% c(1L, n))) {
      stop(col, " must be one value or one value per row of the results (", n, ")",
           call. = FALSE)
    }
    out[[col]] <- rep_len(as.integer(value), n)
  }
  # NA, like -999, marks an event that did not happen (vlm_simulate(missing = "NA")).
  out$init <- .vlm_event_age(results$smoking_initiation_age)
  out$cess <- .vlm_event_age(results$smoking_cessation_age)
  out$death <- .vlm_event_age(results$age_at_death)
  out$cpd <- if ("cigarettes_per_day" %in% names(results)) {
    as.character(results$cigarettes_per_day)
  } else {
    rep(NA_character_, n)
  }
  as.data.frame(out, stringsAsFactors = FALSE)
}

.vlm_event_age <- function(age) {
  age <- as.integer(age)
  age[is.na(age)] <- -999L
  age
}

# Event ages with the -999 sentinel turned into Inf ("never").
.vlm_or_never <- function(age) {
  out <- as.numeric(age)
  out[!is.na(age) & age == -999L] <- Inf
  out
}

# The ages that bound each person's states, "never" as Inf: a smoker from init
# to cess, alive until gone (death, or the end of the last simulated calendar
# year); each state is the half-open interval [start, end) of ages.
.vlm_state_spans <- function(res) {
  death <- .vlm_or_never(res$death)
  observed <- ifelse(is.na(res$birth_cohort), Inf,
                     .vlm_cutoff_year - as.numeric(res$birth_cohort) + 1)
  list(init = .vlm_or_never(res$init), cess = .vlm_or_never(res$cess), death = death,
       gone = pmin(death, observed))
}

# Smoking status at the end of the year of life at age `age`: "never",
# "current", "former" or "dead"; NA after the last simulated calendar year.
.vlm_status_at <- function(res, age) {
  age <- rep_len(age, nrow(res))
  init <- .vlm_or_never(res$init)
  cess <- .vlm_or_never(res$cess)
  death <- .vlm_or_never(res$death)
  status <- ifelse(death <= age, "dead",
            ifelse(init > age, "never",
            ifelse(cess <= age, "former", "current")))
  status[!is.na(res$birth_cohort) & res$birth_cohort + age > .vlm_cutoff_year] <- NA
  status
}

# The grouping columns that are known: a column neither in the results nor
# given as an argument does not split anything.
.vlm_check_group <- function(group, res) {
  if (is.null(group)) return(character())
  if (!is.character(group) || anyNA(group)) {
    stop("group must be NULL or a character vector naming columns among race, sex and ",
         "birth_cohort", call. = FALSE)
  }
  bad <- setdiff(group, c("race", "sex", "birth_cohort"))
  if (length(bad) > 0L) {
    stop("group must name columns among race, sex and birth_cohort, not ",
         paste(bad, collapse = ", "), call. = FALSE)
  }
  group <- unique(group)
  group[vapply(group, function(g) !all(is.na(res[[g]])), logical(1))]
}

# Splits the row indices of `res` by the group columns (NA is a value of its
# own); returns a list of list(values = one-row data frame of the group
# columns, rows = indices), ordered by the group values.
.vlm_groups <- function(res, group) {
  if (length(group) == 0L || nrow(res) == 0L) {
    return(list(list(values = data.frame(row.names = 1L)[, FALSE, drop = FALSE],
                     rows = seq_len(nrow(res)))))
  }
  keys <- do.call(paste, c(lapply(res[group], function(v) ifelse(is.na(v), "NA", v)),
                           sep = "\r"))
  rows <- split(seq_along(keys), keys)
  first <- !duplicated(keys)
  order_rows <- do.call(order, unname(res[first, group, drop = FALSE]))
  starts <- which(first)[order_rows]
  lapply(starts, function(i) {
    list(values = res[i, group, drop = FALSE], rows = rows[[keys[i]]])
  })
}

# Binds per-group data frames, the group columns first.
.vlm_bind_groups <- function(groups, build) {
  parts <- lapply(groups, function(g) {
    body <- build(g$rows)
    if (ncol(g$values) == 0L || nrow(body) == 0L) return(body)
    cbind(g$values[rep(1L, nrow(body)), , drop = FALSE], body)
  })
  out <- do.call(rbind, parts)
  rownames(out) <- NULL
  out
}

# Counts, for each t in `grid`, the rows with start <= t < end.
.vlm_count_between <- function(start, end, grid) {
  keep <- !is.na(start) & !is.na(end) & start < end
  findInterval(grid, sort(start[keep])) - findInterval(grid, sort(end[keep]))
}
