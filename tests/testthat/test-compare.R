# Paired comparisons person by person: a policy that changes nothing changes no
# history, replicates on independent seeds with intervals that hold their means
# and narrow with more persons, weights and population scaling that multiply
# counts exactly, discounting, on threads and on future workers alike.

compare_engine <- function() {
  vlm <- fixture_engine("legacy_random")
  vlm$num_threads <- 1L
  vlm$cpd_format <- "none"
  vlm
}

compare_persons <- function(n = 60L) {
  kind <- rep_len(1:3, n)
  data.frame(race = c(0L, 0L, 1L)[kind], sex = c(0L, 1L, 0L)[kind],
             birth_cohort = rep(1950:1952, each = ceiling(n / 3))[seq_len(n)])
}

# The base engine, a scenario of it that triples quitting from 1965, and persons.
tripled <- function(n = 120L) {
  base <- compare_engine()
  list(base = base, scenario = vlm_scenario(base, cessation = 3, from_year = 1965),
       persons = compare_persons(n))
}

count_columns <- c("current_base", "current_scenario", "deaths_base", "deaths_scenario",
                   "life_years_base", "life_years_scenario")

test_that("a policy that changes nothing gives every person the same history", {
  local_params_cache()
  base <- compare_engine()
  same <- vlm_scenario(base, initiation = 1, cessation = 1, from_year = 1961)
  persons <- compare_persons(300L)
  persons$weight <- rep(c(0.1, 1 / 3, 7), 100)
  histories <- function(vlm, threads) {
    as.list(vlm_simulate(vlm, persons, threads = threads, segments = "person"))[history_columns]
  }
  expect_identical(histories(same, 3), histories(base, 1))
  x <- vlm_compare(base, same, persons, group = c("race", "sex", "birth_cohort"),
                   age_groups = c(0, 20, 50), replicates = 3, population = 1e5)
  for (column in Velmora:::.vlm_difference_columns[1:5]) {
    for (end in c("", "_lower", "_upper")) {
      values <- x[[paste0(column, end)]]
      expect_true(all(values == 0 | is.na(values)), label = paste0(column, end))
    }
  }
  expect_true(sum(x$deaths_base) > 0)
})

test_that("counts of one substream per person are the histories' counts of such a run", {
  local_params_cache()
  list2env(tripled(200L), environment())  # base, scenario, persons
  persons$weight <- rep(1:4, 50)  # whole weights: the reference's sums are exact
  years <- 1955:2010
  x <- vlm_compare(base, scenario, persons, years = years, group = "sex")
  expect_identical(attr(x, "segments"), 200L)
  for (run in c("base", "scenario")) {
    vlm <- if (run == "base") base else scenario
    h <- vlm_simulate(vlm, persons, threads = 2, segments = "person")
    copies <- h[rep(seq_len(nrow(h)), h$weight), ]
    for (sex in 0:1) {
      mine <- copies[copies$sex == sex, ]
      prevalence <- vlm_prevalence(mine, by = "year", years = years, group = NULL)
      died <- (mine$birth_cohort + mine$age_at_death)[mine$age_at_death != -999L]
      rows <- x$sex == sex
      expect_equal(x[[paste0("current_", run)]][rows], prevalence$current)
      expect_equal(x[[paste0("life_years_", run)]][rows], prevalence$alive)
      expect_equal(x[[paste0("deaths_", run)]][rows],
                   as.vector(table(factor(died, levels = years))))
    }
  }
  expect_equal(x$prevalence_difference, x$prevalence_scenario - x$prevalence_base)
})

test_that("weights and population scaling multiply the counts exactly", {
  local_params_cache()
  base <- compare_engine()
  scenario <- vlm_scenario(base, initiation = 0.5, from_year = 1960)
  persons <- compare_persons(150L)
  plain <- vlm_compare(base, scenario, persons, group = "sex", age_groups = c(0, 30))
  expect_type(plain$deaths_base, "integer")
  differences <- c("deaths_averted", "cumulative_deaths_averted", "life_years_gained",
                   "cumulative_life_years_gained")
  times <- function(x, f) {
    for (column in c(count_columns, differences)) x[[column]] <- x[[column]] * f
    x
  }
  # The counts are the products; the differences those of the products.
  expect_scaled <- function(got, f, label) {
    expected <- times(plain, f)
    expect_identical(as.list(got)[count_columns], as.list(expected)[count_columns],
                     label = label)
    expect_equal(as.list(got)[differences], as.list(expected)[differences], label = label)
    expect_identical(got$deaths_averted, got$deaths_base - got$deaths_scenario, label = label)
  }
  for (w in c(2, 2.5, 0.1, 1 / 3)) {
    weighted <- persons
    weighted$weight <- w
    expect_scaled(vlm_compare(base, scenario, weighted, group = "sex", age_groups = c(0, 30)),
                  w, w)
  }
  for (population in c(1e6, 331893745)) {
    got <- vlm_compare(base, scenario, persons, group = "sex", age_groups = c(0, 30),
                       population = population)
    expect_scaled(got, population / nrow(persons), population)
    expect_identical(attr(got, "scaled"), population)
  }
  # Uneven weights scaled: the weighted counts times the population over their total.
  persons$weight <- rep(c(0.1, 0.2, 0.7), 50)
  weighted <- vlm_compare(base, scenario, persons, group = "sex")
  scaled <- vlm_compare(base, scenario, persons, group = "sex", population = 5e6)
  total <- Velmora:::weight_scale(persons$weight)$total
  expect_equal(total, 50)
  expect_identical(as.list(scaled)[count_columns],
                   as.list(times(weighted, 5e6 / total))[count_columns])
})

test_that("weighted counts are the same bits on threads and on future workers", {
  local_params_cache()
  list2env(tripled(90L), environment())  # base, scenario, persons
  persons$weight <- seq(0.1, 9, by = 0.1)
  args <- list(base, scenario, persons, years = 1955:1990, group = "sex", replicates = 2,
               discount = 0.035)
  local_plan(future::sequential)
  old <- options(mc.cores = 1L)
  on.exit(options(old), add = TRUE)
  here <- do.call(vlm_compare, args)
  options(mc.cores = 4L)
  expect_identical(do.call(vlm_compare, args), here)
  local_plan(future::multisession, workers = 2)
  expect_identical(do.call(vlm_compare, args), here)
})

test_that("the threads of a comparison, as vlm_simulate takes them, change nothing", {
  local_params_cache()
  list2env(tripled(90L), environment())  # base, scenario, persons
  local_plan(future::sequential)
  for (segments in list("person", 7)) {
    args <- list(base, scenario, persons, years = 1955:1990, group = "sex", segments = segments)
    one <- do.call(vlm_compare, c(args, threads = 1))
    expect_identical(do.call(vlm_compare, c(args, threads = 3)), one)
    expect_identical(do.call(vlm_compare, c(args, list(threads = NULL))), one)
  }
  for (threads in list(0, 1.5, NA, "2", c(1, 2))) {
    expect_error(vlm_compare(base, scenario, persons, threads = threads),
                 "threads must be one whole number from 1 to 2147483647", fixed = TRUE)
  }
})

test_that("replicates draw on seeds whole streams apart, and their intervals hold the means", {
  local_params_cache()
  list2env(tripled(120L), environment())  # base, scenario, persons
  years <- 1955:2000
  x <- vlm_compare(base, scenario, persons, years = years, replicates = 4,
                   keep_replicates = TRUE)
  expect_identical(attr(x, "replicates"), 4L)
  values <- attr(x, "replicate_values")
  expect_identical(nrow(values), 4L * length(years))
  # Replicate 1 is the comparison itself; replicate r the comparison on the seeds
  # moved r - 1 streams (2^49 substream steps of four substreams) on.
  columns <- function(x) lapply(as.list(x), identity)[setdiff(names(x), "replicate")]
  first <- vlm_compare(base, scenario, persons, years = years)
  third <- values[values$replicate == 3L, ]
  expect_identical(columns(values[values$replicate == 1L, ]), columns(first))
  moved <- lapply(list(base, scenario), function(vlm) {
    copy <- new(VLMInterface, vlm$getConfig())
    copy$rngstream_seed <- vlm_advance_seed(vlm$get_current_seeds(), 2 * 2^49)
    copy
  })
  expect_identical(columns(third),
                   columns(vlm_compare(moved[[1]], moved[[2]], persons, years = years)))
  for (column in Velmora:::.vlm_difference_columns[1:5]) {
    mean <- x[[column]]
    each <- matrix(values[[column]], ncol = 4L)
    expect_equal(mean, rowMeans(each), label = column)
    known <- !is.na(mean)
    expect_true(all(x[[paste0(column, "_lower")]][known] <= mean[known]), label = column)
    expect_true(all(x[[paste0(column, "_upper")]][known] >= mean[known]), label = column)
    half <- stats::qt(0.975, 3) * apply(each, 1, stats::sd) / 2
    expect_equal(x[[paste0(column, "_upper")]] - mean, half, label = column)
  }
})

test_that("replicate intervals narrow with more persons for the same population", {
  local_params_cache()
  base <- new(VLMInterface)
  base$cpd_format <- "none"
  scenario <- vlm_scenario(base, cessation = 2, from_year = 2025)
  width <- function(n) {
    set.seed(7)
    persons <- data.frame(race = 0L, sex = sample(0:1, n, replace = TRUE),
                          birth_cohort = sample(1950:1990, n, replace = TRUE))
    x <- vlm_compare(base, scenario, persons, years = 2020:2060, replicates = 6,
                     population = 1e6)
    last <- nrow(x)
    c(deaths = x$cumulative_deaths_averted_upper[last] - x$cumulative_deaths_averted_lower[last],
      life_years = x$cumulative_life_years_gained_upper[last] -
        x$cumulative_life_years_gained_lower[last])
  }
  few <- width(400L)
  many <- width(6400L)  # 16 times the persons: about a quarter of the width
  expect_true(all(many < 0.6 * few), label = paste(format(c(few, many)), collapse = " "))
})

test_that("discounted life-years count (1 + rate)^-t from the discount year", {
  local_params_cache()
  list2env(tripled(120L), environment())  # base, scenario, persons
  years <- 1955:2000
  none <- vlm_compare(base, scenario, persons, years = years, discount = 0)
  expect_identical(none$discounted_life_years_gained, as.numeric(none$life_years_gained))
  expect_identical(none$cumulative_discounted_life_years_gained,
                   as.numeric(none$cumulative_life_years_gained))
  x <- vlm_compare(base, scenario, persons, years = years, discount = 0.03,
                   discount_year = 1965)
  expect_equal(x$discounted_life_years_gained, x$life_years_gained * 1.03^-(x$year - 1965))
  expect_equal(x$cumulative_discounted_life_years_gained, cumsum(x$discounted_life_years_gained))
  expect_identical(attr(x, "discount"), c(rate = 0.03, year = 1965))
  # By default from the first year shown.
  expect_identical(attr(vlm_compare(base, scenario, persons, years = years, discount = 0.05),
                        "discount"), c(rate = 0.05, year = 1955))
  expect_false("discounted_life_years_gained" %in% names(vlm_compare(base, scenario, persons)))
})

test_that("replicates, weights, population and discounting are checked", {
  base <- compare_engine()
  persons <- compare_persons()
  twister <- compare_engine()
  twister$rng_strategy <- "MersenneTwister"
  weighted <- function(w) {
    p <- persons
    p$weight <- w
    p
  }
  cases <- list(
    list(list(base, base, persons, replicates = 0), "replicates must be one whole number"),
    list(list(base, base, persons, replicates = 1.5), "replicates must be one whole number"),
    list(list(base, base, persons, replicates = 4097), "from 1 to 4096"),
    list(list(twister, twister, persons, replicates = 2),
         "replicates need the RngStream strategy"),
    list(list(base, base, persons, segments = "people"),
         "segments must be NULL or one whole number, 1 or above, or \"person\""),
    list(list(base, base, persons, population = 0), "population must be NULL or one positive"),
    list(list(base, base, persons, population = c(1, 2)), "population must be NULL or one"),
    list(list(base, base, weighted(-1)), "persons$weight must be finite numbers, 0 or above"),
    list(list(base, base, weighted(NA)), "persons$weight must be finite numbers"),
    list(list(base, base, weighted("1")), "persons$weight must be finite numbers"),
    list(list(base, base, weighted(c(1e-30, 1e30))), "lie too far apart to be added exactly"),
    list(list(base, base, weighted(0), population = 10), "their weights add up to 0"),
    list(list(base, base, persons, discount = -0.01), "discount must be NULL or one rate"),
    list(list(base, base, persons, discount = NA), "discount must be NULL or one rate"),
    list(list(base, base, persons, discount_year = 2000), "discount_year needs a discount rate"),
    list(list(base, base, persons, discount = 0.03, discount_year = 1950.5),
         "discount_year must be one whole number"),
    list(list(base, base, persons, keep_replicates = NA), "keep_replicates must be TRUE or FALSE")
  )
  for (case in cases) {
    expect_error(do.call(vlm_compare, case[[1]]), case[[2]], fixed = TRUE)
  }
})

test_that("replicates print their intervals and plot them as bands", {
  local_params_cache()
  base <- compare_engine()
  scenario <- vlm_scenario(base, cessation = 3, from_year = 1965, name = "quitting tripled")
  persons <- compare_persons(90L)
  x <- vlm_compare(base, scenario, persons, years = 1955:1990, group = "sex", replicates = 3,
                   population = 2e6, discount = 0.03)
  out <- with_width(300L, printed(x))  # no comment line wrapped
  expect_true(any(grepl("3 replicates (means, 95% intervals)", out, fixed = TRUE)))
  expect_true(any(grepl("Counts scaled to 2,000,000 people; life-years discounted at 3% a",
                        out, fixed = TRUE)))
  expect_true(any(grepl("cumulative deaths averted +cumulative life-years gained", out)))
  expect_true(any(grepl("mean +95% interval +mean +95% interval$", out)))
  expect_true(any(grepl("[0-9.-]+ to [0-9.-]+", out)))
  expect_true(any(grepl("each difference with its _lower and _upper bound", out, fixed = TRUE)))
  s <- summary(x)
  expect_identical(s$deaths_averted_upper, x$cumulative_deaths_averted_upper[x$year == 1990])
  figure <- Velmora:::.vlm_compare_figure(x)
  banded <- !is.na(figure$data$lower)
  expect_identical(unique(as.character(figure$data$row[banded])),
                   c("Deaths averted, cumulative", "Life-years gained, cumulative"))
  pdf(NULL)
  on.exit(dev.off())
  expect_identical(vlm_plot_compare(x), x)
  if (requireNamespace("ggplot2", quietly = TRUE)) {
    expect_s3_class(vlm_plot_compare(x, engine = "ggplot2"), "ggplot")
  }
})
