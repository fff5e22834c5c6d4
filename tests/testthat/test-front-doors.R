# The named-argument front doors of what the engine object's methods and
# properties do by position: an engine with given tables and settings, its
# configuration list, a file run and a legacy configuration file, each quiet
# and each with the engine's results.

test_that("vlm_engine sets tables, seed, strategy, cpd format and cessation year by name", {
  tiny <- fixture_folder("tiny")
  random <- fixture_folder("legacy_random")
  expect_identical(format(vlm_engine()), format(new(VLMInterface)))

  by_property <- function(edit) {
    vlm <- new(VLMInterface)
    edit(vlm)
    vlm
  }
  cases <- list(
    list(vlm_engine(tables = tiny), by_property(function(v) v$input_data_folder <- tiny)),
    list(vlm_engine(tables = c(cpd = file.path(random, "smok/cpd.csv"),
                               initiation = file.path(random, "smok/initiation.csv"),
                               cessation = file.path(random, "smok/cessation.csv"),
                               mortality = file.path(random, "mort/acm.csv"))),
         by_property(function(v) v$input_data_folder <- random)),
    list(vlm_engine(tables = random, seed = 1:6, cpd_format = "legacy",
                    immediate_cessation_year = 1961),
         by_property(function(v) {
           v$input_data_folder <- random
           v$rngstream_seed <- 1:6
           v$cpd_format <- "legacy"
           v$immediate_cessation_year <- 1961L
         })),
    list(expect_silent(vlm_engine(tables = random, rng_strategy = "MersenneTwister",
                                  seed = c(4, 3, 2, 1))),
         by_property(function(v) {
           v$input_data_folder <- random
           suppressMessages(v$rng_strategy <- "MersenneTwister")
           v$mt_seeds <- c(4, 3, 2, 1)
         })))
  people <- persons(sex = rep(0:1, 15), birth_cohort = rep(1950:1952, 10))
  for (k in seq_along(cases)) {
    made <- cases[[k]][[1]]
    expected <- cases[[k]][[2]]
    expect_identical(vlm_config(made)[-20], vlm_config(expected)[-20], label = k)
    expect_identical(made$cpd_format, expected$cpd_format, label = k)
    expect_identical(vlm_simulate(made, people, threads = 2), vlm_simulate(expected, people, threads = 2),
                     label = k)
  }
  # A configuration list to start from; the other arguments change it.
  from <- vlm_engine(config = vlm_config(cases[[3]][[1]]), seed = c(9, 8, 7, 6, 5, 4))
  expect_identical(from$input_data_folder, random)
  expect_identical(from$get_current_seeds(), c(9, 8, 7, 6, 5, 4))

  refused <- list(
    list(quote(vlm_engine(tables = file.path(tiny, "smok"))), "tables must be a folder holding"),
    list(quote(vlm_engine(tables = tempfile())), "is no folder"),
    list(quote(vlm_engine(tables = c(initiation = "a", cessation = "b"))),
         "tables must be a folder, or four files named initiation, cessation, mortality, cpd"),
    list(quote(vlm_engine(tables = c(initiation = "a", cessation = "b", mortality = "c", cpd = "d"))),
         "The initiation table a is no file"),
    list(quote(vlm_engine(seed = 1:4)), "seed must be 6 numbers for the RngStream strategy"),
    list(quote(vlm_engine(rng_strategy = "Mersenne")), "rng_strategy must be NULL,"),
    list(quote(vlm_engine(cpd_format = "runs")), "cpd_format must be NULL, \"none\", \"sparse\""),
    list(quote(vlm_engine(immediate_cessation_year = 1960.5)),
         "immediate_cessation_year must be one whole number from 0 to 2200"),
    list(quote(vlm_engine(config = "x")), "config must be NULL or a configuration list"),
    list(quote(vlm_config(list())), "vlm must be a VLMInterface object"),
    list(quote(vlm_config(new(VLMInterface), last_run = NA)), "last_run must be TRUE or FALSE"))
  for (case in refused) {
    expect_error(eval(case[[1]]), case[[2]], fixed = TRUE, label = deparse(case[[1]]))
  }
})

test_that("an engine object saved and restored is refused at every door, and shows what it is", {
  saved <- tempfile(fileext = ".rds")
  saveRDS(new(VLMInterface), saved)
  dead <- readRDS(saved)
  live <- new(VLMInterface)
  people <- persons(birth_cohort = 1960)
  calls <- list(
    vlm = quote(vlm_simulate(dead, people)), vlm = quote(vlm_simulate_cohort(dead, 3, 1960)),
    vlm = quote(vlm_run_future(dead, people)),
    vlm = quote(vlm_run_future_fixed(dead, 3, 0, 0, 1960)),
    vlm = quote(vlm_scenario(dead, cessation = 2, from_year = 2000)),
    vlm = quote(load_params(dead, smok = "a.zip")), vlm = quote(vlm_config(dead)),
    vlm = quote(vlm_write_file(dead, people, tempfile())),
    base = quote(vlm_compare(dead, live, people)),
    scenario = quote(vlm_compare(live, dead, people)))
  for (k in seq_along(calls)) {
    message <- tryCatch(eval(calls[[k]]), error = conditionMessage)
    expect_match(message, paste(names(calls)[k], "is an engine object that was saved and restored"),
                 fixed = TRUE, label = deparse(calls[[k]]))
    expect_match(message, "Make a new one with new(VLMInterface) or vlm_engine()", fixed = TRUE)
  }
  shown <- format(dead)
  expect_match(shown[1], "engine no longer available", fixed = TRUE)
  expect_match(paste(shown, collapse = " "), "vlm_reproduce() reruns", fixed = TRUE)
  expect_identical(utils::capture.output(print(dead)), shown)
  expect_identical(utils::capture.output(dead), shown)
})

test_that("vlm_config gives the settings, or those of the last run", {
  vlm <- run_engine("legacy_random")
  expect_identical(vlm_config(vlm)[-20], vlm$getConfig()[-20])
  expect_identical(names(vlm_config(vlm, debug = TRUE)), names(vlm$getConfig(TRUE)))
  expect_error(vlm_config(vlm, last_run = TRUE), "No completed simulation", fixed = TRUE)
  vlm$runSimFromFixedValues(5L, 0L, 1L, 1951L)
  expect_identical(vlm_config(vlm, last_run = TRUE)[-20], vlm$getReproConfig()[-20])
})

test_that("vlm_write_file writes what runSimFromDataFrame writes, quietly, and leaves the object", {
  vlm <- run_engine("legacy_random", "legacy")
  vlm$num_threads <- -1L
  people <- varied_persons(25)
  ours <- tempfile(fileext = ".txt")
  theirs <- tempfile(fileext = ".txt")
  expect_output(expect_message(vlm_write_file(vlm, people, ours, segments = 5),
                               "[INFO] Results written to: ", fixed = TRUE), NA)
  engine <- run_engine("legacy_random", "legacy")
  engine$number_of_segments <- 5L
  quiet(engine$runSimFromDataFrame(people, theirs))
  expect_identical(data_lines(ours), data_lines(theirs))
  expect_identical(grep(";", readLines(ours), value = TRUE),
                   grep(";", readLines(theirs), value = TRUE))
  expect_identical(c(vlm$output_file, vlm$num_threads, vlm$number_of_segments),
                   c("", "-1", "-1"))
  expect_error(vlm$getReproConfig(), "No completed simulation", fixed = TRUE)
  bad <- people
  bad$sex[4] <- 2
  expect_error(vlm_write_file(vlm, bad, ours), "persons$sex is 2 in row 4", fixed = TRUE)
  expect_error(vlm_write_file(vlm, people, file.path(tempfile(), "x.txt")),
               "does not exist", fixed = TRUE)
})

test_that("vlm_run_legacy runs a configuration file with its notes as messages", {
  dir <- tempfile("legacy-")
  dir.create(dir)
  tables <- fixture_folder("legacy_random")
  config <- file.path(dir, "run.cfg")
  writeLines(c(paste0("INIT_PROB=", file.path(tables, "smok", "initiation.csv")),
               paste0("CESS_PROB=", file.path(tables, "smok", "cessation.csv")),
               paste0("MORTALITY_PROB=", file.path(tables, "mort", "acm.csv")),
               paste0("CPD_DATA=", file.path(tables, "smok", "cpd.csv")),
               "SEX=1", "YOB=1951", "REPEAT=3", paste0("OUTPUTFILE=", file.path(dir, "out.txt")),
               paste0("ERRORFILE=", file.path(dir, "errors.txt"))), config)
  expect_output(expect_message(vlm_run_legacy(config), "Current working directory", fixed = TRUE),
                NA)
  expect_length(grep(";", readLines(file.path(dir, "out.txt"))), 3L)
  expect_error(vlm_run_legacy(file.path(dir, "none.cfg")), "No configuration file", fixed = TRUE)
})
