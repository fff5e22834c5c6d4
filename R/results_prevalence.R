# Smoking prevalence of simulated persons by age or by calendar year.

vlm_prevalence <- function(results, by = c("age", "year"), ages = 0:99, years = NULL,
                           group = "sex", race = NULL, sex = NULL, birth_cohort = NULL) {
  by <- match.arg(by)
  res <- .vlm_results(results, race = race, sex = sex, birth_cohort = birth_cohort)
  group <- .vlm_check_group(group, res)
  if (by == "year" && anyNA(res$birth_cohort)) {
    stop("Prevalence by calendar year needs the birth cohort of every person: ",
         "give birth_cohort when the results have no birth_cohort column", call. = FALSE)
  }
  if (by == "age") {
    grid <- .vlm_whole_numbers(ages, "ages")
    offset <- rep(0, nrow(res))
  } else {
    if (is.null(years)) {
      years <- if (nrow(res) == 0L) integer() else
        seq(min(res$birth_cohort), min(max(res$birth_cohort) + 99L, .vlm_cutoff_year))
    }
    grid <- .vlm_whole_numbers(years, "years")
    offset <- as.numeric(res$birth_cohort)
  }
  # Ages after the last simulated calendar year belong to no state.
  spans <- .vlm_state_spans(res)
  init <- spans$init
  cess <- spans$cess
  gone <- spans$gone
  build <- function(rows) {
    count <- function(start, end) {
      .vlm_count_between(start[rows] + offset[rows], end[rows] + offset[rows], grid)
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

.vlm_whole_numbers <- function(x, name) {
  if (!is.numeric(x) || anyNA(x) || any(x != round(x))) {
    stop(name, " must be whole numbers", call. = FALSE)
  }
  as.integer(x)
}
