# Paired runs: a base and a scenario object run on the same persons with the
# same seeds, every person on substreams of their own, counted by calendar year
# while they run into the differences a policy makes: smokers, prevalence,
# deaths averted and life-years gained; weighted, scaled to a population,
# discounted, and over replicates with independent seeds, with intervals.

vlm_compare <- function(base, scenario, persons, years = NULL, group = NULL,
                        age_groups = NULL, segments = "person", replicates = 1,
                        population = NULL, discount = NULL, discount_year = NULL,
                        keep_replicates = FALSE, threads = NULL) {
  .vlm_check_engine(base, "base")
  .vlm_check_engine(scenario, "scenario")
  if (!is.data.frame(persons)) persons <- as.data.frame(persons)
  # The engine checks the persons as it runs; the person columns are looked
  # into only when a run fails, for a message naming the column and row (a
  # check up front would cost a comparison of millions of persons a good part
  # of its time). Missing columns are told at once.
  if (!all(.vlm_person_columns %in% names(persons))) .vlm_check_persons(base, persons)
  objects <- list(base, scenario)
  # Every person column is known here, so only the names are checked.
  group <- .vlm_check_group(group, data.frame(race = 0L, sex = 0L, birth_cohort = 0L))
  windows <- .vlm_age_windows(age_groups)
  segments <- .vlm_compare_segments(objects, segments, nrow(persons))
  replicates <- .vlm_replicate_count(objects, replicates)
  weights <- .vlm_person_weights(persons)
  scale <- .vlm_count_scale(weights, population, nrow(persons))
  discount <- .vlm_discount_rate(discount)
  threads <- .vlm_thread_count(threads)
  if (!is.logical(keep_replicates) || length(keep_replicates) != 1L || is.na(keep_replicates)) {
    stop("keep_replicates must be TRUE or FALSE", call. = FALSE)
  }
  if (!identical(base$rng_strategy, scenario$rng_strategy) ||
      !identical(base$get_current_seeds(), scenario$get_current_seeds())) {
    message("base and scenario draw from different random streams (strategy or seeds): ",
            "their difference carries the noise of two independent runs")
  }
  if (is.null(years) && nrow(persons) > 0L) {
    cohorts <- suppressWarnings(as.integer(persons$birth_cohort))
    if (!anyNA(cohorts)) {
      years <- seq(min(cohorts), min(max(cohorts) + 99L, .vlm_cutoff_year))
    }
  }
  if (!is.null(years)) years <- .vlm_compare_years(years)
  # Cumulative columns add every year from the first year shown on.
  grid <- if (length(years) > 0L) seq(min(years), max(years)) else integer()
  discount_year <- .vlm_discount_year(discount, discount_year, years)

  frames <- .vlm_or_person_error(base, persons, {
    counting <- .vlm_counting(persons, grid, group, windows, weights, scale)
    lapply(seq_len(replicates), function(r) {
      counts <- lapply(objects, function(vlm) {
        .vlm_paired_counts(.vlm_replicate_engine(vlm, r), persons, segments, counting, threads)
      })
      .vlm_compare_frame(counts[[1]], counts[[2]], years, discount, discount_year)
    })
  })
  out <- if (replicates == 1L) frames[[1]] else .vlm_replicate_intervals(frames)
  out <- structure(out, class = c("vlm_compare", "data.frame"), segments = segments,
                   population = .vlm_persons_population(persons),
                   runs = .vlm_run_labels(base, scenario), replicates = replicates,
                   scaled = scale$scaled, weighted = !is.null(weights),
                   discount = if (!is.null(discount)) c(rate = discount, year = discount_year))
  if (keep_replicates) attr(out, "replicate_values") <- .vlm_stack_replicates(frames)
  out
}

# ---- Arguments ----

# The segment count both runs use: one per person ("person" or NULL), so that
# every person draws from substreams of their own, or the number given. The
# Mersenne Twister strategy has one segment only.
.vlm_compare_segments <- function(objects, segments, n) {
  twister <- any(vapply(objects, function(vlm) vlm$rng_strategy == "MersenneTwister", TRUE))
  if (is.null(segments) || identical(segments, "person")) {
    return(if (twister) 1L else as.integer(max(1L, n)))
  }
  if (!is.numeric(segments) || length(segments) != 1L || is.na(segments) ||
      segments != round(segments) || segments < 1 || segments > .Machine$integer.max) {
    stop("segments must be NULL or one whole number, 1 or above, or \"person\"", call. = FALSE)
  }
  if (twister && segments > 1) {
    stop("MersenneTwister RNG cannot maintain IID properties with multiple segments. ",
         "MersenneTwister is restricted to 1 segment. Use RngStream for multiple segments.",
         call. = FALSE)
  }
  as.integer(segments)
}

# Replicate r draws from the objects' seeds moved r - 1 whole streams on
# (2^127 steps each): at most .vlm_most_replicates, the jumps' limit.
.vlm_most_replicates <- 4096L

.vlm_replicate_count <- function(objects, replicates) {
  replicates <- .vlm_whole_value(replicates, "replicates", 1, .vlm_most_replicates)
  twister <- any(vapply(objects, function(vlm) vlm$rng_strategy == "MersenneTwister", TRUE))
  if (replicates > 1L && twister) {
    stop("replicates need the RngStream strategy: Mersenne Twister seeds cannot be moved on ",
         "to independent streams", call. = FALSE)
  }
  replicates
}

# The engine of replicate r: the object itself, or a copy whose seed is the
# object's moved r - 1 streams on, as RngStream's next streams start.
.vlm_replicate_engine <- function(vlm, r) {
  if (r == 1L) return(vlm)
  config <- vlm$getConfig()
  config$seeds <- vlm_advance_seed(as.numeric(vlm$get_current_seeds()), (r - 1) * 2^49)
  methods::new(VLMInterface, config)
}

# The persons' weights (a `weight` column), or NULL.
.vlm_person_weights <- function(persons) {
  if (!("weight" %in% names(persons))) return(NULL)
  w <- persons$weight
  if (!is.numeric(w) || anyNA(w) || any(!is.finite(w) | w < 0)) {
    stop("persons$weight must be finite numbers, 0 or above: each person stands for that ",
         "many people", call. = FALSE)
  }
  as.numeric(w)
}

# How counts are scaled: the unit of the weights (for exact sums), the factor
# that takes the weighted persons to `population` (1 without it), and the
# population they are scaled to (NULL).
.vlm_count_scale <- function(weights, population, n) {
  exact <- if (is.null(weights)) list(unit = 0L, total = n) else weight_scale(weights)
  if (is.null(population)) return(list(unit = exact$unit, factor = 1, scaled = NULL))
  if (!is.numeric(population) || length(population) != 1L || !is.finite(population) ||
      population <= 0) {
    stop("population must be NULL or one positive number: the people the persons stand for",
         call. = FALSE)
  }
  if (exact$total == 0) {
    stop("population needs persons to scale: ",
         if (is.null(weights)) "there are none" else "their weights add up to 0", call. = FALSE)
  }
  list(unit = exact$unit, factor = population / exact$total, scaled = population)
}

.vlm_discount_rate <- function(discount) {
  if (is.null(discount)) return(NULL)
  if (!is.numeric(discount) || length(discount) != 1L || !is.finite(discount) || discount < 0) {
    stop("discount must be NULL or one rate, 0 or above (0.03 for 3% a year)", call. = FALSE)
  }
  as.numeric(discount)
}

# The year whose life-years count in full: the one given, else the first shown.
.vlm_discount_year <- function(discount, discount_year, years) {
  if (is.null(discount)) {
    if (!is.null(discount_year)) stop("discount_year needs a discount rate", call. = FALSE)
    return(NULL)
  }
  if (is.null(discount_year)) return(if (length(years) > 0L) min(years) else NA_integer_)
  .vlm_whole_value(discount_year, "discount_year", 0, .vlm_cutoff_year)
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

# ---- Counting ----

# What the engine counts, and the rows its counts become: a group per distinct
# combination of the group columns (in the order of their values), each split
# by age window and calendar year of `grid`.
.vlm_counting <- function(persons, grid, group, windows, weights, scale) {
  groups <- .vlm_group_ids(persons, group)
  highs <- vapply(windows, function(w) if (is.finite(w$high)) w$high else NA_real_, 0)
  highs[is.na(highs)] <- .Machine$integer.max
  layout <- list(first_year = if (length(grid) > 0L) as.integer(grid[1]) else 0L,
                 years = length(grid),
                 lows = as.integer(vapply(windows, `[[`, 0, "low")), highs = as.integer(highs),
                 groups = nrow(groups$values), group = groups$ids, weights = weights,
                 unit = as.integer(scale$unit))
  labels <- vapply(windows, `[[`, "", "label")
  cells <- length(grid) * length(windows)
  keys <- groups$values[rep(seq_len(nrow(groups$values)), each = cells), , drop = FALSE]
  rownames(keys) <- NULL
  if (!is.na(labels[1])) {
    keys$age_group <- factor(rep(rep(labels, each = length(grid)), nrow(groups$values)), labels)
  }
  keys$year <- rep(grid, length(windows) * nrow(groups$values))
  list(layout = layout, keys = keys, factor = scale$factor,
       whole = is.null(weights) && is.null(scale$scaled))
}

# `expr`; when it fails, the error of the first person `vlm` cannot simulate,
# if there is one, else its own error.
.vlm_or_person_error <- function(vlm, persons, expr) {
  tryCatch(expr, error = function(e) {
    .vlm_check_persons(vlm, persons)
    stop(e)
  })
}

# Each person's group (0 to groups - 1, NULL for one group) and the values of
# the group columns of each group, in the order of the values.
.vlm_group_ids <- function(persons, group) {
  if (length(group) == 0L || nrow(persons) == 0L) {
    return(list(ids = NULL, values = data.frame(row.names = 1L)[, FALSE, drop = FALSE]))
  }
  # Columns the engine would refuse give groups it refuses too.
  columns <- lapply(persons[group], function(v) suppressWarnings(as.integer(v)))
  key <- 0
  for (v in columns) key <- key * (max(v) - min(v) + 1) + (v - min(v))
  levels <- sort(unique(key))
  first <- match(levels, key)
  values <- as.data.frame(lapply(columns, `[`, first))
  names(values) <- group
  list(ids = match(key, levels) - 1L, values = values)
}

# Counts of one run of `vlm` with the comparison's segments, made by the
# engine while it runs: on a future plan of several workers, a chunk of
# consecutive segments in one engine run per job (only its counts travel
# back), otherwise here on `threads` threads of the engine. The histories
# counted are those of runSimFromDataFrame() with the same segments either way.
.vlm_paired_counts <- function(vlm, persons, segments, counting, threads) {
  limbs <- if (future::nbrOfWorkers() > 1) {
    .vlm_future_counts(vlm, persons, segments, counting$layout)
  } else {
    count_segments(vlm, persons, segments, NA_real_, NA_real_, NA_real_,
                   threads, counting$layout)$limbs
  }
  values <- finish_counts(limbs, counting$layout$unit) * counting$factor
  if (counting$whole) values <- as.integer(values)
  years <- counting$layout$years
  measure <- function(m) {
    if (length(values) == 0L) return(values)
    as.vector(array(values, c(years, 3L, length(values) %/% (3L * years)))[, m, ])
  }
  out <- counting$keys
  out$alive <- measure(1L)
  out$current <- measure(2L)
  out$deaths <- measure(3L)
  out
}

# The counts of a run whose chunks run on the plan's workers: the sum of the
# chunks' exact counts, limb by limb.
.vlm_future_counts <- function(vlm, persons, segments, layout) {
  n <- nrow(persons)
  config <- vlm$getConfig()
  config$input_data_folder <- .vlm_absolute_path(config$input_data_folder)
  codes <- lapply(persons[c("race", "sex", "birth_cohort")], as.integer)
  jobs <- .vlm_chunk_jobs(n, segments, .vlm_chunk_count(min(segments, n)),
                          function(offset, count) {
    rows <- offset + seq_len(count)
    part <- layout
    if (!is.null(part$group)) part$group <- part$group[rows]
    if (!is.null(part$weights)) part$weights <- part$weights[rows]
    list(persons = .vlm_frame(lapply(codes, `[`, rows), count), layout = part)
  })
  # Progress counts segments, as the runs of vlm_run_future() do.
  progress <- progressr::progressor(steps = sum(vapply(jobs, function(job) length(job$counts), 0)))
  limbs <- future.apply::future_lapply(jobs, .vlm_chunk_counter(config, n, segments, progress),
                                       future.packages = "Velmora", future.seed = FALSE,
                                       future.chunk.size = 1)
  Reduce(`+`, limbs)
}

# What a worker does with a chunk; its environment holds only what it needs.
.vlm_chunk_counter <- function(config, persons, segments, progress) {
  force(config)
  force(persons)
  force(segments)
  force(progress)
  function(job) {
    tick <- .vlm_segment_ticker(progress, job$counts)
    limbs <- .vlm_segment_guard(job$first, job$last, segments, job$first_row, sum(job$counts), {
      .vlm_with_segment_ticks(tick, count_segments(
        .vlm_quiet_engine(config), job$persons, segments, job$first, length(job$counts),
        persons, 1L, job$layout
      ))$limbs
    })
    tick()
    limbs
  }
}

# ---- The comparison table ----

# The comparison table of two runs' counts (same rows, same order), limited to
# the years asked for.
.vlm_compare_frame <- function(base, scenario, years, discount, discount_year) {
  counted <- c("alive", "current", "deaths")
  keys <- base[setdiff(names(base), counted)]
  series <- setdiff(names(keys), "year")
  prevalence <- function(x) ifelse(x$alive > 0, x$current / x$alive, NA_real_)
  cumulative <- function(x) {
    if (length(x) == 0L) return(x)
    key <- if (length(series) == 0L) rep(1L, length(x)) else interaction(keys[series], drop = TRUE)
    sums <- unsplit(lapply(split(as.numeric(x), key), cumsum), key)
    if (is.integer(x) && all(abs(sums) <= .Machine$integer.max)) as.integer(sums) else sums
  }
  out <- keys
  out$current_base <- base$current
  out$current_scenario <- scenario$current
  out$prevalence_base <- prevalence(base)
  out$prevalence_scenario <- prevalence(scenario)
  out$prevalence_difference <- out$prevalence_scenario - out$prevalence_base
  out$deaths_base <- base$deaths
  out$deaths_scenario <- scenario$deaths
  out$deaths_averted <- base$deaths - scenario$deaths
  out$cumulative_deaths_averted <- cumulative(out$deaths_averted)
  out$life_years_base <- base$alive
  out$life_years_scenario <- scenario$alive
  out$life_years_gained <- scenario$alive - base$alive
  out$cumulative_life_years_gained <- cumulative(out$life_years_gained)
  if (!is.null(discount)) {
    # A life-year t years after the discount year counts (1 + rate)^-t.
    weight <- (1 + discount)^-(keys$year - discount_year)
    out$discounted_life_years_gained <- out$life_years_gained * weight
    out$cumulative_discounted_life_years_gained <- cumulative(out$discounted_life_years_gained)
  }
  out <- out[out$year %in% years, , drop = FALSE]
  rownames(out) <- NULL
  out
}

# The differences a policy makes, which replicates give intervals, and the
# counts of both runs beside them.
.vlm_difference_columns <- c("prevalence_difference", "deaths_averted",
                             "cumulative_deaths_averted", "life_years_gained",
                             "cumulative_life_years_gained", "discounted_life_years_gained",
                             "cumulative_discounted_life_years_gained")
.vlm_compare_counts <- c("current_base", "current_scenario", "prevalence_base",
                         "prevalence_scenario", "deaths_base", "deaths_scenario",
                         "life_years_base", "life_years_scenario")

# The mean of every count over the replicates and, for every difference, the
# 95% confidence interval of that mean (Student's t with replicates - 1 degrees
# of freedom). Sums run over the replicates in order, in double arithmetic.
.vlm_replicate_intervals <- function(frames) {
  first <- frames[[1]]
  measured <- intersect(names(first), c(.vlm_compare_counts, .vlm_difference_columns))
  r <- length(frames)
  t <- stats::qt(0.975, r - 1L)
  out <- first[setdiff(names(first), measured)]
  for (column in measured) {
    values <- lapply(frames, function(f) as.numeric(f[[column]]))
    mean <- Reduce(`+`, values) / r
    out[[column]] <- mean
    if (column %in% .vlm_difference_columns) {
      spread <- sqrt(Reduce(`+`, lapply(values, function(v) (v - mean)^2)) / (r - 1L))
      half <- t * spread / sqrt(r)
      out[[paste0(column, "_lower")]] <- mean - half
      out[[paste0(column, "_upper")]] <- mean + half
    }
  }
  out
}

# Every replicate's table, one after another, with its number first.
.vlm_stack_replicates <- function(frames) {
  stacked <- do.call(rbind, lapply(seq_along(frames), function(r) {
    cbind(data.frame(replicate = rep(r, nrow(frames[[r]]))), frames[[r]])
  }))
  rownames(stacked) <- NULL
  stacked
}
