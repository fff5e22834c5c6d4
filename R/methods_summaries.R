# print and summary methods of the summaries (prevalence, ages, survival,
# cigarettes per day). Each stays a data frame; print shows who it describes,
# then its rows; summary gives one row per group (and status).

print.vlm_prevalence <- function(x, n = NULL, ...) {
  by <- .vlm_prevalence_by(x)
  title <- paste("Smoking prevalence by", if (by == "year") "calendar year" else "age")
  .vlm_print_table(x, .vlm_summary_header(x, title, by), n = n, ...)
}

print.vlm_ages <- function(x, n = NULL, ...) {
  event <- .vlm_ages_event(x)
  share <- if (event == "initiation") "persons" else "ever smokers"
  header <- .vlm_summary_header(x, paste("Ages at", event), "age",
                                paste("proportion: share of", share, "with the event at that age"))
  .vlm_print_table(x, header, n = n, ...)
}

print.vlm_survival <- function(x, n = NULL, ...) {
  title <- paste("Survival by smoking status at age", .vlm_survival_from(x))
  .vlm_print_table(x, .vlm_summary_header(x, title, "age"), n = n, ...)
}

print.vlm_cpd_by_age <- function(x, n = NULL, ...) {
  header <- .vlm_summary_header(x, "Cigarettes per day of current smokers", "age",
                                paste("mean_cpd: mean of the smokers' category values",
                                      "(see ?vlm_default_tables)"))
  .vlm_print_table(x, header, n = n, ...)
}

summary.vlm_prevalence <- function(object, ...) {
  .vlm_no_more_arguments(...)
  by <- .vlm_prevalence_by(object)
  out <- .vlm_per_group(object, character(), function(g) {
    p <- g$prevalence
    peak <- if (any(!is.na(p))) which.max(p) else NA_integer_
    alive <- sum(g$alive)
    data.frame(from = min(g[[by]]), to = max(g[[by]]), peak_prevalence = p[peak],
               peak_at = g[[by]][peak],
               mean_prevalence = if (alive > 0) sum(g$current) / alive else NA_real_)
  })
  names(out)[names(out) %in% c("from", "to", "peak_at")] <-
    paste0(c("from_", "to_", "peak_"), by)
  .vlm_summary_table(out, object, paste("Smoking prevalence by", by),
                     "mean_prevalence: current smokers among the persons alive, over all rows")
}

summary.vlm_ages <- function(object, ...) {
  .vlm_no_more_arguments(...)
  event <- .vlm_ages_event(object)
  out <- .vlm_per_group(object, character(), function(g) {
    events <- sum(g$n)
    total <- if (nrow(g) > 0L) g$total[1] else 0L
    half <- which(cumsum(g$n) >= events / 2)
    data.frame(total = total, n = events,
               proportion = if (total > 0) events / total else NA_real_,
               mean_age = if (events > 0) sum(g$age * g$n) / events else NA_real_,
               median_age = if (events > 0) g$age[half[1]] else NA_integer_)
  })
  who <- if (event == "initiation") "persons" else "ever smokers"
  .vlm_summary_table(out, object, paste("Ages at", event),
                     paste0("n: ", who, " with the event at the ages shown; mean_age and ",
                            "median_age among them"))
}

summary.vlm_survival <- function(object, ...) {
  .vlm_no_more_arguments(...)
  out <- .vlm_per_group(object, "status", function(g) {
    known <- which(!is.na(g$survival))
    last <- if (length(known) > 0L) max(known) else NA_integer_
    below <- known[g$survival[known] <= 0.5]
    data.frame(at_risk = if (nrow(g) > 0L) g$at_risk[1] else 0L,
               median_age = if (length(below) > 0L) g$age[below[1]] else NA_integer_,
               last_age = g$age[last], survival_at_last_age = g$survival[last])
  })
  .vlm_summary_table(out, object,
                     paste("Survival by smoking status at age", .vlm_survival_from(object)),
                     paste("median_age: first age at which half of those at risk have died",
                           "(NA: later than the ages shown)"))
}

summary.vlm_cpd_by_age <- function(object, ...) {
  .vlm_no_more_arguments(...)
  out <- .vlm_per_group(object, character(), function(g) {
    years <- sum(g$smokers)
    seen <- which(g$smokers > 0)
    peak <- if (length(seen) > 0L) seen[which.max(g$mean_cpd[seen])] else NA_integer_
    data.frame(smoker_years = years,
               mean_cpd = if (years > 0) sum(g$mean_cpd[seen] * g$smokers[seen]) / years else
                 NA_real_,
               peak_mean_cpd = g$mean_cpd[peak], peak_age = g$age[peak])
  })
  .vlm_summary_table(out, object, "Cigarettes per day of current smokers",
                     "smoker_years: current smokers counted at every age shown")
}

print.vlm_summary <- function(x, digits = 4L, ...) {
  .vlm_cat_comments(attr(x, "title"))
  print(as.data.frame(x), digits = digits, ...)
  .vlm_cat_comments(attr(x, "note"))
  invisible(x)
}

# One row per group of the summary (and per value of `within`), built by
# `build` from the group's rows.
.vlm_per_group <- function(x, within, build) {
  table <- as.data.frame(x)
  if (nrow(table) == 0L) return(data.frame())
  columns <- c(.vlm_group_columns(table), within)
  .vlm_bind_groups(.vlm_groups(table, columns), function(rows) {
    build(table[rows, , drop = FALSE])
  })
}

.vlm_summary_table <- function(out, object, what, note, population = attr(object, "population")) {
  title <- paste("Summary of", tolower(substr(what, 1L, 1L)))
  title <- paste0(title, substr(what, 2L, nchar(what)))
  population <- .vlm_population_text(population)
  if (nzchar(population)) title <- paste0(title, ": ", population)
  structure(out, class = c("vlm_summary", "data.frame"), title = title, note = note)
}

.vlm_no_more_arguments <- function(...) {
  if (...length() > 0L) {
    stop("summary() of a Velmora summary takes no further arguments", call. = FALSE)
  }
}

.vlm_group_columns <- function(x) intersect(c("race", "sex", "birth_cohort", "age_group"), names(x))

# The header of a summary: what it counts and of whom, then its extent.
.vlm_summary_header <- function(x, title, key, note = character()) {
  population <- .vlm_population_text(attr(x, "population"))
  first <- if (nzchar(population)) paste0(title, ": ", population) else title
  extent <- if (key %in% names(x)) .vlm_grid_text(x[[key]], key) else character()
  groups <- .vlm_groups_text(x)
  c(first, paste(c(extent, groups), collapse = "; "), note)
}

.vlm_grid_text <- function(values, key) {
  values <- sort(unique(values[!is.na(values)]))
  plural <- paste0(key, "s")
  if (length(values) == 0L) return(paste("no", plural))
  if (length(values) <= 6L && !(length(values) > 2L && all(diff(values) == 1L))) {
    return(paste(if (length(values) == 1L) key else plural, paste(values, collapse = ", ")))
  }
  text <- paste0(plural, " ", values[1], "-", values[length(values)])
  if (any(diff(values) != 1L)) text <- paste0(text, " (", length(values), " ", plural, ")")
  text
}

.vlm_groups_text <- function(x) {
  columns <- .vlm_group_columns(x)
  columns <- columns[vapply(columns, function(col) any(!is.na(x[[col]])), TRUE)]
  if (length(columns) == 0L) return(if (nrow(x) > 0L) "all persons pooled")
  parts <- vapply(columns, function(col) {
    values <- sort(unique(x[[col]]))
    shown <- if (col %in% c("race", "sex")) .vlm_code_labels(col, values) else
      as.character(values)
    if (length(shown) > 6L) {
      shown <- c(shown[1:2], "...", shown[length(shown)])
    }
    paste0(col, " (", paste(shown, collapse = ", "), ")")
  }, "")
  paste("groups:", paste(parts, collapse = " x "))
}

.vlm_prevalence_by <- function(x) {
  by <- attr(x, "by")
  if (is.null(by)) by <- if ("year" %in% names(x)) "year" else "age"
  by
}

.vlm_ages_event <- function(x) {
  event <- attr(x, "event")
  if (is.null(event)) "initiation" else event
}

.vlm_survival_from <- function(x) {
  from <- attr(x, "from_age")
  if (is.null(from)) "of classification" else from
}
