# Who a summary describes: the number of persons, the race, sex and birth
# cohorts among them and the scenario of their run. Print headers and plot
# titles name them also where the summary's own columns do not (a one-sex
# cohort summarised without a sex column, a single birth cohort).

# `res` is the completed frame of .vlm_results(); `results` what the caller
# gave (a bundle names the scenario its run used).
.vlm_population <- function(res, results = NULL) {
  source <- if (is.list(results) && !is.data.frame(results)) {
    results$repro_config$smok_params_source
  } else if (.vlm_is_histories(results)) {
    attr(results, "settings")$smok_params_source
  }
  list(persons = nrow(res), race = .vlm_known_values(res$race),
       sex = .vlm_known_values(res$sex),
       birth_cohort = .vlm_value_range(.vlm_known_values(res$birth_cohort)),
       scenario = .vlm_scenario_label(source))
}

# The population of the persons of a paired comparison (all three columns given).
.vlm_persons_population <- function(persons) {
  column <- function(name) {
    if (!(name %in% names(persons))) return(rep(NA_integer_, nrow(persons)))
    suppressWarnings(as.integer(persons[[name]]))
  }
  .vlm_population(data.frame(race = column("race"), sex = column("sex"),
                             birth_cohort = column("birth_cohort")))
}

# The population of summaries of disjoint sets of persons (segments of one run).
.vlm_merge_populations <- function(populations) {
  populations <- Filter(Negate(is.null), populations)
  if (length(populations) == 0L) return(NULL)
  pooled <- function(field) {
    .vlm_known_values(unlist(lapply(populations, `[[`, field), use.names = FALSE))
  }
  list(persons = sum(vapply(populations, `[[`, 0L, "persons")), race = pooled("race"),
       sex = pooled("sex"), birth_cohort = .vlm_value_range(pooled("birth_cohort")),
       scenario = populations[[1]]$scenario)
}

.vlm_known_values <- function(v) {
  if (is.null(v)) return(integer())
  sort(unique(as.integer(v[!is.na(v)])))
}

.vlm_value_range <- function(v) if (length(v) > 0L) range(v) else integer()

# Display name of a scenario from its provenance text: the name it was given,
# else "scenario" and the start of its hash; NA when the text is no scenario's.
.vlm_scenario_label <- function(source) {
  if (!is.character(source) || length(source) != 1L || is.na(source)) return(NA_character_)
  named <- regmatches(source, regexec("^scenario \"(.*)\" \\(hash ", source))[[1]]
  if (length(named) == 2L) return(named[2])
  hash <- regmatches(source, regexec("^scenario \\(hash ([0-9a-f]+)\\)", source))[[1]]
  if (length(hash) == 2L) return(paste("scenario", substr(hash[2], 1L, 8L)))
  NA_character_
}

# Legend names of the two runs of a comparison: the names of their scenarios,
# else "Base" and "Scenario".
.vlm_run_labels <- function(base, scenario) {
  labels <- c(base = .vlm_scenario_label(base$smok_params_source),
              scenario = .vlm_scenario_label(scenario$smok_params_source))
  defaults <- c(base = "Base", scenario = "Scenario")
  labels[is.na(labels)] <- defaults[is.na(labels)]
  if (labels[["base"]] == labels[["scenario"]]) defaults else labels
}

# "men and women born 1930-1990, 4,000 persons" and the like.
.vlm_population_text <- function(population) {
  if (is.null(population)) return("")
  sex <- population$sex
  who <- if (identical(sex, 0L)) {
    "men"
  } else if (identical(sex, 1L)) {
    "women"
  } else if (identical(sex, 0:1)) {
    "men and women"
  } else if (length(sex) > 0L) {
    paste("persons of sex", paste(.vlm_code_labels("sex", sex), collapse = " and "))
  }
  count <- paste(format(population$persons, big.mark = ","),
                 if (population$persons == 1L) "person" else "persons")
  race <- population$race
  if (length(race) > 0L && !identical(race, 0L)) {
    race <- paste0("(", paste(.vlm_code_labels("race", race), collapse = " and "), ")")
  } else {
    race <- NULL
  }
  cohorts <- population$birth_cohort
  born <- if (length(cohorts) == 2L) {
    paste("born", if (cohorts[1] == cohorts[2]) cohorts[1] else
      paste0(cohorts[1], "-", cohorts[2]))
  }
  text <- if (is.null(who)) paste(c(count, race, born), collapse = " ") else
    paste0(paste(c(who, race, born), collapse = " "), ", ", count)
  if (!is.na(population$scenario)) {
    text <- paste0(text, ", scenario \"", population$scenario, "\"")
  }
  text
}

.vlm_capitalised <- function(text) {
  paste0(toupper(substr(text, 1L, 1L)), substr(text, 2L, nchar(text)))
}

# The engine's labels of race and sex codes 0 and 1; other codes as numbers.
.vlm_code_labels <- function(column, codes) {
  labels <- switch(column, sex = c("Male", "Female"), race = c("All Races", "White"))
  out <- as.character(codes)
  known <- !is.na(codes) & codes %in% 0:1
  out[known] <- labels[codes[known] + 1L]
  out
}
