# print, summary and plot methods of simulated histories: a header naming
# the persons and what made them, the rows with long cigarettes-per-day texts
# cut short; a summary that counts never-smokers and persons alive at the end
# instead of averaging their -999; prevalence by age as the picture.

print.vlm_histories <- function(x, n = NULL, ...) {
  # Histories whose age columns were taken away are a table like any other.
  if (!.vlm_is_results(x)) {
    print(as.data.frame(x), ...)
    return(invisible(x))
  }
  shown <- .vlm_rows_shown(n, nrow(x))
  rows <- as.data.frame(x)[seq_len(shown), , drop = FALSE]
  if ("cigarettes_per_day" %in% names(rows)) {
    texts <- rows$cigarettes_per_day
    long <- !is.na(texts) & nchar(texts) > 24L
    texts[long] <- paste0(substr(texts[long], 1L, 21L), "...")
    rows$cigarettes_per_day <- texts
  }
  .vlm_cat_comments(.vlm_histories_header(x))
  lines <- if (shown > 0L && ...length() == 0L) .vlm_histories_lines(rows)
  if (!is.null(lines) && max(nchar(lines)) <= getOption("width")) {
    cat(lines, sep = "\n")
    footer <- paste("age at:", paste(names(.vlm_age_labels), collapse = ", "))
  } else {
    if (shown > 0L) print(rows, ...)
    footer <- character()
  }
  .vlm_cat_comments(c(.vlm_more_rows(nrow(x) - shown), footer))
  invisible(x)
}

.vlm_age_labels <- c(smoking_initiation_age = "initiation", smoking_cessation_age = "cessation",
                     age_at_death = "death")

# The rows under short labels, the three ages under one "age at", so that a
# run's columns fit a console line.
.vlm_histories_lines <- function(rows) {
  columns <- names(rows)
  aged <- columns %in% names(.vlm_age_labels)
  labels <- ifelse(aged, .vlm_age_labels[columns], columns)
  table <- structure(c(list(.row = row.names(rows)), as.list(rows)), class = "data.frame",
                     row.names = .set_row_names(nrow(rows)))
  .vlm_spanned_lines(table, c(".row", columns), c("", ifelse(aged, "age at", "")),
                     c("", labels))
}

.vlm_histories_header <- function(x) {
  res <- .vlm_results(x)
  first <- paste0("Smoking histories: ", .vlm_population_text(.vlm_population(res, x)))
  if (isTRUE(attr(x, "subset"))) first <- paste(first, "(rows or columns taken from a run)")
  segments <- attr(x, "segments")
  seed <- attr(x, "seed")
  run <- c(if (!is.null(seed)) paste(attr(x, "rng_strategy"), "seed",
                                     paste(format(seed, scientific = FALSE), collapse = " ")),
           if (!is.null(segments)) paste(format(segments, big.mark = ","),
                                         if (segments == 1L) "segment" else "segments"),
           .vlm_histories_tables_text(x))
  missing <- if (identical(attr(x, "missing"), "NA")) "NA" else "-999"
  cpd <- switch(attr(x, "cpd"),
                runs = "cigarettes per day: vlm_cpd_runs(x), or by age vlm_cpd_long(x)",
                none = "no cigarettes per day",
                "cigarettes per day from the initiation age on (vlm_cpd_long(x) by age)")
  c(first, paste(run, collapse = "; "),
    paste0(missing, ": never started, never quit, or alive at the end of ", .vlm_cutoff_year,
           "; ", cpd))
}

.vlm_histories_tables_text <- function(x) {
  scenario <- attr(x, "scenario")
  settings <- attr(x, "settings")
  if (!is.null(scenario)) {
    return(paste0("tables of scenario", if (!is.null(scenario$name)) {
      paste0(" \"", scenario$name, "\"")
    }))
  }
  if (is.null(settings)) return(NULL)
  if (.vlm_is_default_folder(settings$input_data_folder)) {
    return("package default tables (extdata/2018)")
  }
  paste("tables in", settings$input_data_folder)
}

summary.vlm_histories <- function(object, ...) {
  .vlm_no_more_arguments(...)
  res <- .vlm_results(object)
  group <- .vlm_check_group("sex", res)
  death <- .vlm_or_never(res$death)
  # Events drawn after the age at death were never lived and count nowhere.
  lived <- function(age) age != -999L & age <= death
  smoked <- lived(res$init)
  quit <- smoked & lived(res$cess)
  died <- res$death != -999L
  mean_of <- function(age, rows) if (any(rows)) mean(age[rows]) else NA_real_
  out <- .vlm_bind_groups(.vlm_groups(res, group), function(rows) {
    in_group <- seq_len(nrow(res)) %in% rows
    data.frame(persons = length(rows), never_smoked = sum(in_group & !smoked),
               smoked = sum(in_group & smoked), quit = sum(in_group & quit),
               died = sum(in_group & died), alive_at_end = sum(in_group & !died),
               mean_initiation_age = mean_of(res$init, in_group & smoked),
               mean_cessation_age = mean_of(res$cess, in_group & quit),
               mean_age_at_death = mean_of(res$death, in_group & died))
  })
  .vlm_summary_table(out, NULL, "Smoking histories",
                     paste("Counted, never averaged: never_smoked, and alive_at_end (alive in",
                           paste0(.vlm_cutoff_year, ");"), "the mean ages are those of the",
                           "persons with the event; events drawn after the age at death count",
                           "nowhere"),
                     population = .vlm_population(res, object))
}
