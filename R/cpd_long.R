# Cigarettes per day as a long table to join to other data: one row per
# person and age at which the person smoked while alive, with the person's id
# and person columns. From the runs of constant intensity when the run kept
# them (nothing to parse), from the texts otherwise.

vlm_cpd_long <- function(results, race = NULL, sex = NULL, birth_cohort = NULL) {
  res <- .vlm_results(results, race = race, sex = sex, birth_cohort = birth_cohort)
  histories <- .vlm_histories_of(results)
  ids <- if ("id" %in% names(histories)) histories$id else seq_len(nrow(res))
  carried <- list(race = res$race, sex = res$sex, birth_cohort = res$birth_cohort)
  plain_ids <- is.integer(ids) && !is.object(ids)
  if (plain_ids) carried <- c(list(id = ids), carried)
  long <- .vlm_smoking_years(histories, res, carried, with_row = !plain_ids)
  id <- if (plain_ids) long$id else ids[long$row]
  structure(list(id = id, race = long$race, sex = long$sex, birth_cohort = long$birth_cohort,
                 age = long$age, cpd = long$cpd),
            class = "data.frame", row.names = .set_row_names(length(long$age)))
}

# The result data frame of a run or of a bundle.
.vlm_histories_of <- function(results) {
  if (is.list(results) && !is.data.frame(results)) results$results else results
}

# Rows (person, age, cpd and the `carried` columns) of every age at which a
# person of `res` (the completed frame of .vlm_results()) smoked while alive:
# from the initiation age to the age before quitting, before death and up to
# the last simulated calendar year.
.vlm_smoking_years <- function(histories, res, carried = list(), with_row = TRUE) {
  runs <- if (.vlm_is_histories(histories)) attr(histories, "cpd_runs")
  if (is.null(runs)) {
    .vlm_require_cpd(res)
    entries <- .vlm_parse_cpd_texts(res$cpd, res$init, "auto")
    runs <- list(person = entries$person, from_age = entries$age, to_age = entries$age,
                 cpd = as.integer(entries$cpd))
  }
  expand_cpd_runs(unclass(runs)[c("person", "from_age", "to_age", "cpd")],
                  list(cessation = res$cess, death = res$death, birth_cohort = res$birth_cohort),
                  .vlm_cutoff_year, carried, with_row)
}
