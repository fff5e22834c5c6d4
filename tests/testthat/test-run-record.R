# Run records: what they keep, their round trips through RDS and JSON, runs
# reproduced from them (checked against their persons and tables), and
# vlm_verify() telling the recorded result from others. A record reproduced
# in a fresh R process on another library is in test-first-hour.R.

reproduced <- function(record, ...) as.data.frame(suppressMessages(vlm_reproduce(record, ...)))

test_that("a record keeps settings, tables by name, persons and checksums, and survives JSON", {
  vlm <- vlm_engine(seed = c(4294967000, 1, 2, 3, 4, 5), immediate_cessation_year = 2030)
  # Texts a JSON reader would take for missing values or numbers, doubles of
  # 17 digits, logical values with NA, a factor.
  people <- data.frame(id = sprintf("p%03d", 1:200), note = rep(c("NA", "Inf"), 100),
                       race = 0L, sex = rep(0:1, 100),
                       birth_cohort = rep(1940:1979, 5), weight = 1 / (1:200),
                       urban = rep(c(TRUE, FALSE, NA, TRUE), 50),
                       region = factor(rep(c("north", "south"), each = 100)))
  result <- vlm_simulate(vlm, people, threads = 2, segments = 3, cpd = "runs", missing = "NA")
  record <- vlm_run_record(result)
  expect_s3_class(record, "vlm_run_record")
  expect_identical(record$settings,
                   list(rng_strategy = "RngStream", seeds = c("4294967000", "1", "2", "3", "4", "5"),
                        number_of_segments = 3L, cpd_format = "runs", missing_as_na = TRUE,
                        immediate_cessation_year = 2030L))
  expect_identical(record$tables$source, "package")
  expect_identical(unlist(record$tables$md5), unname(tools::md5sum(attr(result, "tables"))),
                   ignore_attr = TRUE)
  expect_identical(record$software$package_version, as.character(packageVersion("Velmora")))
  expect_identical(names(record$persons$columns), names(people))
  json <- as.character(record)
  # Nothing in it names the library the package is installed in.
  expect_false(grepl(dirname(system.file(package = "Velmora")), json, fixed = TRUE))
  expect_match(format(record)[4], "tables:    package default tables (extdata/2018)", fixed = TRUE)

  expected <- as.data.frame(result)
  rds <- tempfile(fileext = ".rds")
  file <- tempfile(fileext = ".json")
  vlm_write_record(record, rds)
  vlm_write_record(record, file)
  copies <- list(
    rds = vlm_read_record(rds),
    json_file = vlm_read_record(file),
    as_character = jsonlite::fromJSON(json),
    # jsonlite's defaults: every value boxed, four digits.
    to_json = jsonlite::fromJSON(as.character(jsonlite::toJSON(record))),
    unsimplified = jsonlite::fromJSON(json, simplifyVector = FALSE),
    boxed_unsimplified = jsonlite::fromJSON(as.character(jsonlite::toJSON(record)),
                                            simplifyVector = FALSE))
  expect_identical(copies$rds, record)
  for (name in names(copies)) {
    again <- reproduced(copies[[name]])
    expect_identical(again, expected, label = name)
    expect_true(vlm_verify(copies[[name]], result), label = name)
  }
  expect_identical(reproduced(record, threads = 5), expected)
})

test_that("vlm_verify tells the recorded result from others, and says how they differ", {
  vlm <- run_engine("legacy_random")
  people <- varied_persons(60)
  result <- vlm_simulate(vlm, people, threads = 2, segments = 4, cpd = "sparse")
  record <- vlm_run_record(result)
  other_seed <- run_engine("legacy_random")
  other_seed$rngstream_seed <- c(9, 9, 9, 9, 9, 9)
  swapped <- people
  swapped$sex <- rev(swapped$sex)
  cases <- list(
    list(result, NULL),
    list(vlm_simulate(vlm, people, threads = 5, segments = 4, cpd = "sparse", missing = "NA"), NULL),
    list(as.data.frame(result), NULL),
    list(vlm_simulate(vlm, people, threads = 2, segments = 5, cpd = "sparse"),
         "its histories are not the recorded ones"),
    list(vlm_simulate(other_seed, people, threads = 2, segments = 4, cpd = "sparse"),
         "its histories are not the recorded ones"),
    list(vlm_simulate(vlm, swapped, threads = 2, segments = 4, cpd = "sparse"),
         "its persons (race, sex, birth_cohort) are not the recorded ones"),
    list(vlm_simulate(vlm, people, threads = 2, segments = 4, cpd = "legacy"),
         "its histories are not the recorded ones"),
    list(vlm_simulate(vlm, people, threads = 2, segments = 4, cpd = "runs"),
         "it holds runs of cigarettes per day; the recorded run kept cpd \"sparse\""),
    list(result[1:59, ], "the result has 59 rows; the recorded run had 60"),
    list(as.data.frame(result)[-1], "the result does not say the race of its persons"))
  for (k in seq_along(cases)) {
    verdict <- vlm_verify(record, cases[[k]][[1]])
    if (is.null(cases[[k]][[2]])) {
      expect_true(verdict, label = k)
    } else {
      expect_false(verdict, label = k)
      differences <- attr(verdict, "differences")
      expect_identical(differences[seq_along(cases[[k]][[2]])], cases[[k]][[2]], label = k)
    }
  }

  # Runs on future workers, of a population and of a cohort, are recorded
  # and reproduced as on one machine with the same segments.
  local_plan(future::sequential)
  future_runs <- list(vlm_run_future(vlm, people, segments = 4),
                      vlm_run_future_fixed(vlm, 12, 1, 0, 1951, segments = 3))
  for (run in future_runs) {
    again <- suppressMessages(vlm_reproduce(vlm_run_record(run)))
    expect_true(vlm_verify(vlm_run_record(run), again))
    expect_identical(as.list(again)[names(run)], as.list(as.data.frame(run)))
  }
  expect_identical(vlm_run_record(future_runs[[2]])$persons$cohort,
                   list(race = 1L, sex = 0L, birth_cohort = 1951L))
  # Mersenne Twister streams and their four seeds.
  twister <- vlm_engine(tables = fixture_folder("legacy_random"), rng_strategy = "MersenneTwister",
                        seed = c(5, 6, 7, 8))
  run <- vlm_simulate(twister, people, threads = 4)
  json <- jsonlite::fromJSON(as.character(vlm_run_record(run)))
  expect_identical(json$settings$seeds, c("5", "6", "7", "8"))
  expect_identical(reproduced(json), as.data.frame(run))
})

test_that("a rerun is checked against the recorded persons and tables", {
  folder <- edited_tiny_tables(function(folder) NULL)
  vlm <- vlm_engine(tables = folder, cpd_format = "legacy")
  people <- persons(sex = c(0, 1, 0, 1), birth_cohort = c(1950, 1951, 1952, 1950))
  result <- vlm_simulate(vlm, people, threads = 1)
  record <- vlm_run_record(result, persons = FALSE)
  expect_identical(record$tables$source, "folder")
  expect_null(record$persons$columns)
  expect_match(format(record)[5], "their checksum only", fixed = TRUE)
  expected <- as.data.frame(result)
  expect_error(vlm_reproduce(record), "The record keeps only the checksum of its persons",
               fixed = TRUE)
  expect_identical(reproduced(record, persons = people), expected)
  other <- people
  other$sex[1] <- 1
  expect_error(vlm_reproduce(record, persons = other), "persons are not those of the recorded run",
               fixed = TRUE)
  expect_error(vlm_reproduce(record, persons = people[1:3, ]),
               "persons has 3 rows; the recorded run had 4", fixed = TRUE)
  # Another version of Velmora made it: a warning, and the histories may differ.
  older <- unclass(record)
  older$software$package_version <- "0.0.1"
  expect_warning(again <- vlm_reproduce(older, persons = people),
                 "The record was made with Velmora 0.0.1", fixed = TRUE)
  expect_true(vlm_verify(older, again))

  # Tables moved: the record names where they were; `tables` says where they are.
  moved <- tempfile("moved_")
  expect_true(file.rename(folder, moved))
  expect_error(vlm_reproduce(record, persons = people), "The initiation table", fixed = TRUE)
  expect_identical(reproduced(record, persons = people, tables = moved), expected)
  cat("\n", file = file.path(moved, "smok/cessation.csv"), append = TRUE)
  expect_error(vlm_reproduce(record, persons = people, tables = moved),
               "The cessation table of ", fixed = TRUE)
  expect_error(vlm_reproduce(record, persons = people, tables = file.path(moved, "none")),
               "tables must be NULL or the folder that holds the recorded tables now", fixed = TRUE)

  # Not a record, or one of a newer Velmora; not a whole result.
  newer <- unclass(record)
  newer$record_version <- 2L
  refused <- list(
    list(quote(vlm_reproduce(list(a = 1))), "record must be what vlm_run_record() returned"),
    list(quote(vlm_reproduce(newer)), "The record is of record version 2"),
    list(quote(vlm_run_record(result, persons = NA)), "persons must be TRUE"),
    list(quote(vlm_run_record(expected)), "result must be what vlm_simulate()"))
  for (case in refused) {
    expect_error(eval(case[[1]]), case[[2]], fixed = TRUE, label = deparse(case[[1]]))
  }
  expect_error(vlm_write_record(record, tempfile(fileext = ".txt")), "must end in .json",
               fixed = TRUE)
})

test_that("a scenario is recorded by its definition and made again once its cache is cleared", {
  cache <- local_params_cache()
  base <- run_engine("legacy_random")
  changes <- list(
    number = list(cessation = 1 / 3, from_year = 1965),
    own_function = list(initiation = function(sex, age, year) ifelse(sex == 1L, 0.25, 1.5)))
  for (name in names(changes)) {
    scenario <- do.call(vlm_scenario, c(list(base), changes[[name]], list(name = name)))
    result <- vlm_simulate(scenario, varied_persons(80), threads = 2, cpd = "runs")
    record <- vlm_run_record(result)
    expect_identical(record$tables$source, "scenario")
    expect_identical(record$tables$scenario$name, name)
    expect_identical(record$tables$scenario$base$source, "folder")
    unlink(file.path(cache, "scenarios"), recursive = TRUE)
    json <- jsonlite::fromJSON(as.character(record))
    expect_identical(reproduced(json), as.data.frame(result), label = name)
    expect_true(dir.exists(file.path(cache, "scenarios", record$tables$scenario$hash)))
    expect_match(format(record)[4], paste0("scenario \"", name, "\" on "), fixed = TRUE)
  }
  expect_match(json$tables$scenario$initiation[["function"]], "ifelse(sex == 1L, 0.25, 1.5)",
               fixed = TRUE)
  k <- 0.5
  leaning <- vlm_scenario(base, initiation = function(sex, age, year) rep(k, length(sex)))
  expect_error(vlm_run_record(vlm_simulate(leaning, varied_persons(3), threads = 1)),
               "The scenario's initiation multiplier function uses k from outside it", fixed = TRUE)
})
