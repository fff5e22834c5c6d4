# A new user's first hour, as the README and the vignette "Getting started"
# walk through it, in fresh R processes and with nothing but the package's
# exported functions: simulate, prevalence by calendar year for adults,
# cigarettes per day to join, a policy comparison with a plot, and the runs
# reproduced in a new session, with the package in another library and the
# scenario cache cleared.

# Runs `lines` in a new R process in `dir`, with the environment `env`;
# fails the test with the process's output when it fails.
run_r <- function(lines, dir, env) {
  script <- file.path(dir, "session.R")
  writeLines(c(sprintf("setwd(%s)", deparse(dir)), lines), script)
  output <- suppressWarnings(system2(file.path(R.home("bin"), "Rscript"),
                                     c("--vanilla", shQuote(script)), stdout = TRUE,
                                     stderr = TRUE, env = c("R_TESTS=", env)))
  status <- attr(output, "status")
  if (!is.null(status) && status != 0L) {
    fail(paste(c("The R session failed:", utils::tail(output, 30L)), collapse = "\n"))
  }
  output
}

libraries <- function(...) paste0("R_LIBS=", paste(c(...), collapse = .Platform$path.sep))

first_hour <- c(
  "library(Velmora)",
  "vlm <- vlm_engine()",
  "set.seed(1)",
  "people <- data.frame(id = sprintf('P%04d', 1:3000), race = 0L, sex = rep(0:1, 1500),",
  "                     birth_cohort = sample(1940:2020, 3000, replace = TRUE))",
  "histories <- vlm_simulate(vlm, people, cpd = 'runs')",
  "print(histories)",
  "print(summary(histories))",
  "adults <- vlm_prevalence(histories, by = 'year', years = 2000:2030, ages = 18:99)",
  "print(adults)",
  "cpd <- vlm_cpd_long(histories)",
  "at_30 <- merge(people, cpd[cpd$age == 30, c('id', 'cpd')], by = 'id')",
  "scenario <- vlm_scenario(vlm, cessation = 2, from_year = 2025, name = 'quitting doubled')",
  "comparison <- vlm_compare(vlm, scenario, people, years = 2020:2060)",
  "print(comparison)",
  "png('comparison.png'); plot(comparison); invisible(dev.off())",
  "vlm_write_record(vlm_run_record(histories), 'histories.json')",
  "policy <- vlm_simulate(scenario, people, cpd = 'none')",
  "vlm_write_record(vlm_run_record(policy), 'policy.json')",
  "saveRDS(list(histories = as.data.frame(histories), policy = as.data.frame(policy),",
  "             adults = as.data.frame(adults), at_30 = at_30, people = people,",
  "             comparison = as.data.frame(comparison)), 'first.rds')"
)

new_session <- c(
  "library(Velmora)",
  "reruns <- lapply(c('histories.json', 'policy.json'), function(file) {",
  "  record <- vlm_read_record(file)",
  "  again <- vlm_reproduce(record)",
  "  list(verified = vlm_verify(record, again), again = as.data.frame(again))",
  "})",
  "saveRDS(list(reruns = reruns, package = system.file(package = 'Velmora'),",
  "             cache = list.files(Sys.getenv('R_USER_CACHE_DIR'), recursive = TRUE)),",
  "        'second.rds')"
)

test_that("the first hour works in a fresh session, and its runs are reproduced in another", {
  dir <- normalizePath(tempfile("first-hour-"), mustWork = FALSE)
  dir.create(dir)
  installed <- find.package("Velmora")
  first_cache <- file.path(dir, "cache-first")
  output <- run_r(first_hour, dir, c(libraries(.libPaths()),
                                     paste0("R_USER_CACHE_DIR=", first_cache)))
  first <- readRDS(file.path(dir, "first.rds"))
  expect_true(any(grepl("^# Smoking histories: men and women born 1940-2020, 3,000 persons",
                        output)))
  expect_true(any(grepl("^# Summary of smoking histories", output)))
  expect_identical(unique(first$adults$year), 2000:2030)
  expect_true(all(first$adults$prevalence > 0 & first$adults$prevalence < 1))
  expect_gt(nrow(first$at_30), 100)
  expect_true(all(first$at_30$cpd %in% c(3L, 10L, 20L, 30L, 40L)))
  expect_gt(file.size(file.path(dir, "comparison.png")), 5000)
  expect_true(any(first$comparison$cumulative_life_years_gained > 0))
  for (file in c("histories.json", "policy.json")) {
    json <- readLines(file.path(dir, file))
    expect_false(any(grepl(dirname(installed), json, fixed = TRUE)), label = file)
  }

  # The package in another library, the scenario cache cleared.
  other_library <- file.path(dir, "another-library")
  dir.create(other_library)
  expect_true(file.copy(installed, other_library, recursive = TRUE))
  unlink(first_cache, recursive = TRUE)
  second_cache <- file.path(dir, "cache-second")
  run_r(new_session, dir, c(libraries(other_library, .libPaths()),
                            paste0("R_USER_CACHE_DIR=", second_cache)))
  second <- readRDS(file.path(dir, "second.rds"))
  expect_identical(normalizePath(second$package), normalizePath(file.path(other_library, "Velmora")))
  expect_true(second$reruns[[1]]$verified)
  expect_true(second$reruns[[2]]$verified)
  expect_identical(second$reruns[[1]]$again, first$histories)
  expect_identical(second$reruns[[2]]$again, first$policy)
  expect_true(any(grepl("^R/Velmora/scenarios/[0-9a-f]{32}/smok/initiation.csv$", second$cache)))
})
