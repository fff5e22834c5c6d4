# Paired runs: a base and a scenario object run on the same persons with the
# same seeds and segments, summarised by calendar year into the differences a
# policy makes: smokers, prevalence, deaths averted and life-years gained.

vlm_compare <- function(base, scenario, persons, years = NULL, group = NULL,
                        age_groups = NULL, segments = NULL) {
  for (x in list(list(base, "base"), list(scenario, "scenario"))) {
    if (!inherits(x[[1]], "Rcpp_VLMInterface")) {
      stop(x[[2]], " must be a VLMInterface object (new(VLMInterface))", call. = FALSE)
    }
  }
  if (!is.data.frame(persons)) persons <- as.data.frame(persons)
  .vlm_check_persons(base, persons)
  # Every person column is known here, so only the names are checked.
  group <- .vlm_check_group(group, data.frame(race = 0L, sex = 0L, birth_cohort = 0L))
  windows <- .vlm_age_windows(age_groups)
  segments <- .vlm_compare_segments(list(base, scenario), segments, nrow(persons))
  if (!identical(base$rng_strategy, scenario$rng_strategy) ||
      !identical(base$get_current_seeds(), scenario$get_current_seeds())) {
    message("base and scenario draw from different random streams (strategy or seeds): ",
            "their difference carries the noise of two independent runs")
  }
  if (is.null(years) && "birth_cohort" %in% names(persons) && nrow(persons) > 0L) {
    cohorts <- suppressWarnings(as.integer(persons$birth_cohort))
    if (!anyNA(cohorts)) {
      years <- seq(min(cohorts), min(max(cohorts) + 99L, .vlm_cutoff_year))
    }
  }
  if (!is.null(years)) years <- .vlm_compare_years(years)
  # Cumulative columns add every year from the first year shown on.
  grid <- if (length(years) > 0L) seq(min(years), max(years)) else integer()

  counts <- lapply(list(base, scenario), function(vlm) {
    .vlm_paired_counts(vlm, persons, segments, grid, group, windows)
  })
  out <- .vlm_compare_frame(counts[[1]], counts[[2]], years)
  structure(out, class = c("vlm_compare", "data.frame"), segments = segments,
            population = .vlm_persons_population(persons),
            runs = .vlm_run_labels(base, scenario))
}

# The segment count both runs use: `segments`, else one per person, so that
# every person draws from substreams of their own. The Mersenne Twister
# strategy has one segment only.
.vlm_compare_segments <- function(objects, segments, n) {
  twister <- any(vapply(objects, function(vlm) vlm$rng_strategy == "MersenneTwister", TRUE))
  if (is.null(segments)) return(if (twister) 1L else as.integer(max(1L, n)))
  if (!is.numeric(segments) || length(segments) != 1L || is.na(segments) ||
      segments != round(segments) || segments < 1 || segments > .Machine$integer.max) {
    stop("segments must be NULL or one whole number, 1 or above", call. = FALSE)
  }
  if (twister && segments > 1) {
    stop("MersenneTwister RNG cannot maintain IID properties with multiple segments. ",
         "MersenneTwister is restricted to 1 segment. Use RngStream for multiple segments.",
         call. = FALSE)
  }
  as.integer(segments)
}

# Calendar years to show: whole numbers up to the last simulated year (the
# cumulative columns count every year from the first one shown).
.vlm_compare_years <- function(years) {
  years <- .vlm_whole_numbers(years, "years")
  if (any(years < 0L | years > .vlm_cutoff_year)) {
    stop("years must lie from 0 to ", .vlm_cutoff_year, ", the last simulated calendar year",
         call. = FALSE)
  }
  years
}

# Age groups from their lower bounds: list of list(label, low, high) with high
# the first age beyond the group; one window of all ages when NULL.
.vlm_age_windows <- function(age_groups) {
  if (is.null(age_groups)) return(list(list(label = NA_character_, low = 0, high = Inf)))
  lows <- .vlm_whole_numbers(age_groups, "age_groups")
  if (length(lows) == 0L || any(lows < 0L) || is.unsorted(lows, strictly = TRUE)) {
    stop("age_groups must be the increasing lower bounds of the age groups, 0 or above ",
         "(for example c(0, 18, 25, 45, 65))", call. = FALSE)
  }
  highs <- c(lows[-1], Inf)
  labels <- ifelse(is.finite(highs), paste0(lows, "-", highs - 1L), paste0(lows, "+"))
  lapply(seq_along(lows), function(i) list(label = labels[i], low = lows[i], high = highs[i]))
}

# Counts of one run of `vlm` with the comparison's segments, no cigarettes per
# day and the object's other settings. With a future plan of several workers
# the segments run as vlm_run_future() runs them, a chunk of consecutive
# segments in one engine run per job, and each chunk is counted where it ran;
# otherwise they run here on the engine's threads. The histories are those of
# runSimFromDataFrame() with the same segments either way.
.vlm_paired_counts <- function(vlm, persons, segments, grid, group, windows) {
  # A run leaves out the person columns that are the same for everybody.
  constants <- lapply(persons[intersect(c("race", "sex", "birth_cohort"), names(persons))],
                      `[`, 1L)
  count <- .vlm_counter(constants, grid, group, windows)
  if (future::nbrOfWorkers() > 1) {
    config <- vlm$getConfig()
    config$number_of_segments <- segments
    config$num_threads <- 1L
    config$output_file <- ""
    engine <- methods::new(VLMInterface, config)
    engine$cpd_format <- "none"
    return(.vlm_future_population(engine, persons, segments, summarise = count,
                                  combine = .vlm_add_counts, attach_run_info = FALSE,
                                  original_config = NULL, each_segment = FALSE))
  }
  run <- simulate_segments(vlm, persons, segments, NA_real_, NA_real_, NA_real_,
                           .vlm_thread_count(NULL), "none")
  codes <- lapply(persons[c("race", "sex", "birth_cohort")], as.integer)
  varying <- codes[!vapply(codes, .vlm_all_equal, logical(1))]
  count(.vlm_histories_frame(varying, list(run[.vlm_history_columns[1:3]])))
}

# The counting of a run's (or a segment's) histories. Its environment holds
# only what it needs, as it travels to future workers.
.vlm_counter <- function(constants, grid, group, windows) {
  force(constants)
  force(grid)
  force(group)
  force(windows)
  function(histories) {
    given <- constants
    given[intersect(names(given), names(histories))] <- list(NULL)
    res <- .vlm_results(histories, race = given$race, sex = given$sex,
                        birth_cohort = given$birth_cohort)
    .vlm_year_counts(res, grid, group, windows)
  }
}

# Counts of the segments of one run added up, in the order the counts of the
# whole run have: by group values, age group and year.
.vlm_add_counts <- function(parts) {
  all <- do.call(rbind, parts)
  counted <- c("alive", "current", "deaths")
  keys <- all[setdiff(names(all), counted)]
  key <- do.call(paste, c(unname(as.list(keys)), sep = "\r"))
  sums <- rowsum(as.matrix(all[counted]), key, reorder = FALSE)
  first <- !duplicated(key)
  out <- keys[first, , drop = FALSE]
  out[counted] <- sums[key[first], , drop = FALSE]
  out <- out[do.call(order, unname(as.list(keys[first, , drop = FALSE]))), , drop = FALSE]
  rownames(out) <- NULL
  out
}

# Per group, age group and calendar year of `grid`: persons alive at the end of
# the year (each lives one life-year in every year from the year of birth to
# the year before death), current smokers among them, and deaths in the year.
# Counts of disjoint sets of persons add up.
.vlm_year_counts <- function(res, grid, group, windows) {
  spans <- .vlm_state_spans(res)
  born <- as.numeric(res$birth_cohort)
  labels <- vapply(windows, `[[`, "", "label")
  build <- function(rows) {
    parts <- lapply(windows, function(w) {
      # The persons in a state [start, end) of ages, within the age window,
      # counted in the calendar years their ages fall in.
      count <- function(start, end) {
        .vlm_count_between(born[rows] + pmax(start, w$low), born[rows] + pmin(end, w$high),
                           grid)
      }
      alive <- count(0, spans$gone[rows])
      current <- count(spans$init[rows], pmin(spans$cess[rows], spans$gone[rows]))
      deaths <- count(spans$death[rows], spans$death[rows] + 1)
      out <- data.frame(age_group = factor(rep(w$label, length(grid)), labels), year = grid,
                        alive = alive, current = current, deaths = deaths)
      if (is.na(w$label)) out$age_group <- NULL
      out
    })
    do.call(rbind, parts)
  }
  .vlm_bind_groups(.vlm_groups(res, group), build)
}

# The comparison table of two runs' counts (same rows, same order), limited to
# the years asked for.
.vlm_compare_frame <- function(base, scenario, years) {
  counted <- c("alive", "current", "deaths")
  keys <- base[setdiff(names(base), counted)]
  series <- setdiff(names(keys), "year")
  prevalence <- function(x) ifelse(x$alive > 0, x$current / x$alive, NA_real_)
  cumulative <- function(x) {
    if (length(series) == 0L) return(cumsum(x))
    key <- interaction(keys[series], drop = TRUE)
    unsplit(lapply(split(x, key), cumsum), key)
  }
  out <- keys
  out$current_base <- base$current
  out$current_scenario <- scenario$current
  out$prevalence_base <- prevalence(base)
  out$prevalence_scenario <- prevalence(scenario)
  out$deaths_base <- base$deaths
  out$deaths_scenario <- scenario$deaths
  out$deaths_averted <- base$deaths - scenario$deaths
  out$cumulative_deaths_averted <- cumulative(out$deaths_averted)
  out$life_years_base <- base$alive
  out$life_years_scenario <- scenario$alive
  out$life_years_gained <- scenario$alive - base$alive
  out$cumulative_life_years_gained <- cumulative(out$life_years_gained)
  out <- out[out$year %in% years, , drop = FALSE]
  rownames(out) <- NULL
  out
}
