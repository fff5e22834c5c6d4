# Survival of simulated persons by their smoking status at a given age.

vlm_survival <- function(results, from_age = 40L, ages = NULL, group = "sex", race = NULL,
                         sex = NULL, birth_cohort = NULL) {
  from_age <- .vlm_whole_numbers(from_age, "from_age")
  if (length(from_age) != 1L || from_age < 0L) {
    stop("from_age must be one age, 0 or above", call. = FALSE)
  }
  res <- .vlm_results(results, race = race, sex = sex, birth_cohort = birth_cohort)
  group <- .vlm_check_group(group, res)
  grid <- if (is.null(ages)) seq(from_age, from_age + 60L) else .vlm_whole_numbers(ages, "ages")
  if (any(grid < from_age)) stop("ages must not be below from_age", call. = FALSE)
  status <- .vlm_status_at(res, from_age)
  death <- .vlm_or_never(res$death)
  build <- function(rows) {
    parts <- lapply(c("never", "former", "current"), function(s) {
      at_risk <- rows[!is.na(status[rows]) & status[rows] == s]
      # Ages past the last simulated year of the group's youngest cohort are unknown.
      last <- if (length(at_risk) > 0L && !anyNA(res$birth_cohort[at_risk])) {
        .vlm_cutoff_year - max(res$birth_cohort[at_risk])
      } else {
        Inf
      }
      n0 <- length(at_risk)
      alive <- n0 - findInterval(grid, sort(death[at_risk]))
      data.frame(status = s, age = grid, at_risk = rep(n0, length(grid)),
                 alive = as.integer(alive),
                 survival = ifelse(n0 > 0 & grid <= last, alive / n0, NA_real_))
    })
    do.call(rbind, parts)
  }
  out <- .vlm_bind_groups(.vlm_groups(res, group), build)
  out$status <- factor(out$status, levels = c("never", "former", "current"))
  structure(out, class = c("vlm_survival", "data.frame"), from_age = from_age,
            population = .vlm_population(res, results))
}
