# Smoking prevalence of simulated persons by age or by calendar year.

vlm_prevalence <- function(results, by = c("age", "year"), ages = NULL, years = NULL,
                           group = "sex", race = NULL, sex = NULL, birth_cohort = NULL) {
  by <- match.arg(by)
  res <- .vlm_results(results, race = race, sex = sex, birth_cohort = birth_cohort)
  group <- .vlm_check_group(group, res)
  if (by == "year" && anyNA(res$birth_cohort)) {
    stop("Prevalence by calendar year needs the birth cohort of every person: ",
         "give birth_cohort when the results have no birth_cohort column", call. = FALSE)
  }
  if (by == "age" && !is.null(years) && anyNA(res$birth_cohort)) {
    stop("Prevalence by age within calendar years needs the birth cohort of every person: ",
         "give birth_cohort when the results have no birth_cohort column", call. = FALSE)
  }
  born <- as.numeric(res$birth_cohort)
  # The grid of the rows, and the ages each person is counted at: all of them,
  # or those within `years` (by age) or within `ages` (by calendar year).
  if (by == "age") {
    grid <- .vlm_whole_numbers(if (is.null(ages)) 0:99 else ages, "ages")
    offset <- rep(0, nrow(res))
    within <- if (!is.null(years)) .vlm_age_runs(.vlm_whole_numbers(years, "years"), born)
  } else {
    if (is.null(years)) {
      years <- if (nrow(res) == 0L) integer() else
        seq(min(res$birth_cohort), min(max(res$birth_cohort) + 99L, .vlm_cutoff_year))
    }
    grid <- .vlm_whole_numbers(years, "years")
    offset <- born
    within <- if (!is.null(ages)) .vlm_age_runs(.vlm_whole_numbers(ages, "ages"), 0 * born)
  }
  # Ages after the last simulated calendar year belong to no state.
  spans <- .vlm_state_spans(res)
  init <- spans$init
  cess <- spans$cess
  gone <- spans$gone
  build <- function(rows) {
    count <- function(start, end) {
      between <- function(low, high) {
        .vlm_count_between(pmax(start[rows], low) + offset[rows],
                           pmin(end[rows], high) + offset[rows], grid)
      }
      if (is.null(within)) return(between(-Inf, Inf))
      counts <- lapply(within, function(w) between(w$low[rows], w$high[rows]))
      Reduce(`+`, counts, rep(0L, length(grid)))
    }
    never <- count(rep(0, nrow(res)), pmin(init, gone))
    current <- count(init, pmin(cess, gone))
    former <- count(cess, gone)
    alive <- never + current + former
    out <- data.frame(grid, alive, never, current, former,
                      prevalence = ifelse(alive > 0, current / alive, NA_real_))
    names(out)[1] <- by
    out
  }
  out <- .vlm_bind_groups(.vlm_groups(res, group), build)
  structure(out, class = c("vlm_prevalence", "data.frame"), by = by,
            population = .vlm_population(res, results))
}

# The ages at which each person is counted, as runs of consecutive values of
# `values` (ages, or calendar years) moved back by `shift` (one value per
# person: 0, or the birth cohort): a list of list(low, high), each person counted at
# ages low <= age < high.
.vlm_age_runs <- function(values, shift) {
  values <- sort(unique(values))
  ends <- c(which(diff(values) != 1L), length(values))
  starts <- c(1L, ends[-length(ends)] + 1L)
  Map(function(first, last) list(low = values[first] - shift, high = values[last] + 1 - shift),
      starts, ends)
}

.vlm_whole_numbers <- function(x, name) {
  if (!is.numeric(x) || anyNA(x) || any(x != round(x))) {
    stop(name, " must be whole numbers", call. = FALSE)
  }
  if (any(abs(x) > .Machine$integer.max)) {
    stop(name, " must be whole numbers of at most ", .Machine$integer.max, " in size",
         call. = FALSE)
  }
  as.integer(x)
}
