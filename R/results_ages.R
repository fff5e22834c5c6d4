# Distributions of the ages at which simulated persons start and stop smoking.

vlm_initiation_ages <- function(results, ages = NULL, group = "sex", race = NULL,
                                sex = NULL, birth_cohort = NULL,
                                include_after_death = FALSE) {
  .vlm_event_ages(results, "initiation", ages, group, race, sex, birth_cohort,
                  include_after_death)
}

vlm_cessation_ages <- function(results, ages = NULL, group = "sex", race = NULL,
                               sex = NULL, birth_cohort = NULL,
                               include_after_death = FALSE) {
  .vlm_event_ages(results, "cessation", ages, group, race, sex, birth_cohort,
                  include_after_death)
}

# The engine draws initiation and cessation before the age of death, so a
# record may carry an event after death; by default only events lived count.
.vlm_event_ages <- function(results, event, ages, group, race, sex, birth_cohort,
                            include_after_death) {
  res <- .vlm_results(results, race = race, sex = sex, birth_cohort = birth_cohort)
  group <- .vlm_check_group(group, res)
  death <- .vlm_or_never(res$death)
  lived <- function(age) {
    !is.na(age) & age != -999L & (include_after_death | age <= death)
  }
  started <- lived(res$init)
  if (event == "initiation") {
    age <- res$init
    happened <- started
    eligible <- rep(TRUE, nrow(res))
  } else {
    age <- res$cess
    happened <- started & lived(res$cess)
    eligible <- started
  }
  grid <- if (is.null(ages)) {
    if (any(happened)) seq(min(age[happened]), max(age[happened])) else integer()
  } else {
    .vlm_whole_numbers(ages, "ages")
  }
  build <- function(rows) {
    n <- as.vector(table(factor(age[rows][happened[rows]], levels = grid)))
    total <- sum(eligible[rows])
    share <- if (total > 0) n / total else rep(NA_real_, length(n))
    data.frame(age = grid, n = n, total = rep(total, length(grid)), proportion = share,
               cumulative = cumsum(share))
  }
  out <- .vlm_bind_groups(.vlm_groups(res, group), build)
  structure(out, class = c("vlm_ages", "data.frame"), event = event,
            population = .vlm_population(res, results))
}
