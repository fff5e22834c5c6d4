# Population runs from a data frame: result columns, cigarettes-per-day texts,
# data frame and table checks, segmentation and reproducibility.

test_that("constant person columns are dropped from the result", {
  vlm <- run_engine("legacy_random")
  cases <- list(
    list(df = persons(race = c(0, 1, 0), sex = 0, birth_cohort = 1950), varying = "race"),
    list(df = persons(race = 0, sex = c(0, 1, 1), birth_cohort = c(1950, 1950, 1952)),
         varying = c("sex", "birth_cohort")),
    list(df = persons(race = 1, sex = 0, birth_cohort = rep(1951, 4)), varying = character())
  )
  for (case in cases) {
    result <- vlm$runSimFromDataFrame(case$df)
    expect_identical(names(result), c(case$varying, history_columns, "cigarettes_per_day"))
    expect_identical(nrow(result), nrow(case$df))
    for (column in case$varying) expect_identical(result[[column]], case$df[[column]])
  }
  # Person columns come back as plain integers, whatever the data frame's carried.
  labelled <- cases[[2]]$df
  attr(labelled$sex, "label") <- "sex code"
  attr(labelled$birth_cohort, "source") <- "census"
  result <- vlm$runSimFromDataFrame(labelled)
  expect_identical(result$sex, c(0L, 1L, 1L))
  expect_identical(result$birth_cohort, c(1950L, 1950L, 1952L))
  expect_identical(attr(labelled$sex, "label"), "sex code")
  vlm$cpd_format <- "none"
  expect_identical(names(vlm$runSimFromDataFrame(cases[[1]]$df)), c("race", history_columns))

  # Other columns are ignored; an empty frame keeps all three person columns.
  extra <- cbind(note = "x", cases[[3]]$df)
  expect_identical(names(vlm$runSimFromDataFrame(extra)), history_columns)
  empty <- vlm$runSimFromDataFrame(persons()[0, ])
  expect_identical(names(empty), c("race", "sex", "birth_cohort", history_columns))
  expect_identical(nrow(empty), 0L)
})

test_that("histories on the tiny tables are the forced ones, in every cpd format", {
  df <- persons(sex = c(0, 1, 0, 1), birth_cohort = c(1950, 1951, 1952, 1952))
  texts <- list(
    sparse = c("10, 10, 10, 10", "", "10, 10, 10, 10", ""),
    legacy = c("12 (10), 13 (10), 14 (10), 15 (10)", "", "12 (10), 13 (10), 14 (10), 15 (10)", "")
  )
  for (format in names(texts)) {
    result <- run_engine("tiny", format)$runSimFromDataFrame(df)
    expect_identical(result$smoking_initiation_age, c(12L, -999L, 12L, -999L))
    expect_identical(result$smoking_cessation_age, c(15L, -999L, 15L, -999L))
    expect_identical(result$age_at_death, rep(25L, 4))
    expect_identical(result$cigarettes_per_day, texts[[format]], label = format)
  }
})

test_that("cigarettes-per-day texts list the smoking ages up to cessation or age 99", {
  df <- persons(race = rep(0:1, 150), sex = 0, birth_cohort = 1950)
  sparse <- run_engine("legacy_random", "sparse")$runSimFromDataFrame(df)
  legacy <- run_engine("legacy_random", "legacy")$runSimFromDataFrame(df)
  expect_identical(sparse[history_columns], legacy[history_columns])

  smokers <- which(sparse$smoking_initiation_age != -999)
  quitters <- smokers[sparse$smoking_cessation_age[smokers] != -999]
  expect_gt(length(quitters), 0)
  expect_gt(length(setdiff(smokers, quitters)), 0)
  expect_true(all(sparse$cigarettes_per_day[-smokers] == ""))
  for (i in smokers) {
    start <- sparse$smoking_initiation_age[i]
    last <- if (i %in% quitters) sparse$smoking_cessation_age[i] else 99L
    entries <- strsplit(legacy$cigarettes_per_day[i], ", ", fixed = TRUE)[[1]]
    expect_identical(as.integer(sub(" .*", "", entries)), seq(start, last))
    values <- sub("^\\d+ \\((-?\\d+)\\)$", "\\1", entries)
    expect_identical(paste(values, collapse = ", "), sparse$cigarettes_per_day[i])
    expect_true(all(values %in% c("3", "10", "20")))
  }
})

test_that("texts of many persons, distinct and repeated, keep their values across batches", {
  # Default tables, several cohorts of both sexes: tens of thousands of texts,
  # more than one batch, thousands of them distinct and many repeated.
  df <- data.frame(race = 0L, sex = rep(0:1, 30000L),
                   birth_cohort = rep(c(1900L, 1935L, 1950L, 1965L, 1980L, 2000L),
                                      each = 7L, length.out = 60000L))
  run <- function(format) {
    vlm <- new(VLMInterface)
    vlm$num_threads <- 1L
    vlm$cpd_format <- format
    vlm$runSimFromDataFrame(df)$cigarettes_per_day
  }
  sparse <- run("sparse")
  legacy <- run("legacy")
  texts <- sum(sparse != "")
  expect_gt(texts, 20000)
  expect_gt(length(unique(sparse)), 5000)
  expect_lt(length(unique(sparse)), texts / 2)
  expect_identical(gsub("\\d+ \\((-?\\d+)\\)", "\\1", legacy), sparse)
})

test_that("the data frame is checked column by column before anything runs", {
  vlm <- run_engine("tiny")
  missing_sex <- data.frame(race = 0L, birth_cohort = 1950L, note = "a")
  expect_error(vlm$runSimFromDataFrame(missing_sex), paste0(
    "Found the following columns: race, birth_cohort, note. ",
    "Missing one or more required columns: race, sex, or birth_cohort"), fixed = TRUE)
  expect_error(vlm$runSimFromDataFrame(data.frame()), paste0(
    "Found the following columns: . Missing one or more required columns: race, sex, ",
    "or birth_cohort"), fixed = TRUE)

  cases <- list(
    list(df = persons(sex = c(0, 1, 2)),
         message = "Invalid value of '2' for sex at index 2"),
    list(df = persons(sex = c(1, 0, -1)),
         message = "Invalid value of '-1' for sex at index 2"),
    list(df = persons(sex = c(0, 0, 0, 0, 0, 2), birth_cohort = c(2101, rep(1950, 5))),
         message = "Invalid value of '2' for sex at index 5"),
    list(df = persons(birth_cohort = c(2101, rep(1950, 5))),
         message = "Invalid value of '2101' for birth_cohort at index 0. Birth cohort must be <= 2100."),
    list(df = persons(sex = c(0, NA)), message = "Invalid value of 'NA' for sex at index 1"),
    list(df = persons(birth_cohort = c(1950, 1950, 1950, NA)),
         message = "Invalid value of 'NA' for birth_cohort at index 3"),
    list(df = persons(race = c(0, NA), sex = c(0, 3)),
         message = "Invalid value of '3' for sex at index 1"),
    list(df = persons(race = c(NA, 0), birth_cohort = c(1950, 2200)),
         message = "Invalid value of '2200' for birth_cohort at index 1."),
    list(df = persons(race = c(0, NA)), message = "Invalid value of 'NA' for race at index 1"),
    # Text columns are read as numbers.
    list(df = data.frame(race = 0, sex = 1, birth_cohort = "x"),
         message = "Invalid value of 'NA' for birth_cohort at index 0")
  )
  for (case in cases) {
    expect_error(suppressWarnings(vlm$runSimFromDataFrame(case$df)), case$message,
                 fixed = TRUE)
  }
  # A refused frame leaves no trace of a run.
  expect_error(vlm$getReproConfig(), "No completed simulation", fixed = TRUE)
})

test_that("person columns hold whole numbers: factors, logical values and fractions are refused", {
  vlm <- run_engine("tiny")
  cases <- list(
    # A factor's codes are not its labels: factor(0) has code 1.
    list(df = data.frame(race = 0, sex = factor(0), birth_cohort = 1950),
         message = "Invalid value of '0' for sex at index 0. sex must hold whole numbers, not a factor."),
    list(df = data.frame(race = factor(c("0", "0")), sex = 0, birth_cohort = 1950),
         message = "Invalid value of '0' for race at index 0. race must hold whole numbers, not a factor."),
    list(df = data.frame(race = 0, sex = TRUE, birth_cohort = 1950),
         message = "Invalid value of 'TRUE' for sex at index 0. sex must hold whole numbers, not logical values."),
    list(df = data.frame(race = c(FALSE, TRUE), sex = 0, birth_cohort = 1950),
         message = "Invalid value of 'FALSE' for race at index 0. race must hold whole numbers, not logical values."),
    # A complex number would lose its imaginary part.
    list(df = data.frame(race = 0, sex = 0 + 3i, birth_cohort = 1950),
         message = "Invalid value of '0+3i' for sex at index 0. sex must hold whole numbers, not complex numbers."),
    list(df = data.frame(race = 0, sex = 0, birth_cohort = c(1950 + 0i, 1951 - 2.5i)),
         message = "Invalid value of '1950+0i' for birth_cohort at index 0. birth_cohort must hold whole numbers, not complex numbers."),
    list(df = data.frame(race = 0, sex = c(0, 0.7), birth_cohort = 1950),
         message = "Invalid value of '0.7' for sex at index 1. sex must hold whole numbers."),
    list(df = data.frame(race = 0, sex = 1.9, birth_cohort = "x"),
         message = "Invalid value of '1.9' for sex at index 0. sex must hold whole numbers."),
    list(df = data.frame(race = 0, sex = 0, birth_cohort = c(1950, 1950.9)),
         message = "Invalid value of '1950.9' for birth_cohort at index 1. birth_cohort must hold whole numbers."),
    list(df = data.frame(race = 0, sex = 0, birth_cohort = "1950.5"),
         message = "Invalid value of '1950.5' for birth_cohort at index 0. birth_cohort must hold whole numbers."),
    list(df = data.frame(race = 0.5, sex = 0, birth_cohort = 1950),
         message = "Invalid value of '0.5' for race at index 0. race must hold whole numbers."),
    list(df = data.frame(race = 0, sex = Inf, birth_cohort = 1950),
         message = "Invalid value of 'Inf' for sex at index 0. sex must hold whole numbers."),
    # Missing stays missing, whatever the column type.
    list(df = data.frame(race = NA, sex = 0, birth_cohort = 1950),
         message = "Invalid value of 'NA' for race at index 0"),
    list(df = data.frame(race = factor(NA), sex = 0, birth_cohort = 1950),
         message = "Invalid value of 'NA' for race at index 0"),
    list(df = data.frame(race = 0, sex = NaN, birth_cohort = 1950),
         message = "Invalid value of 'NaN' for sex at index 0"),
    # Whole numbers beyond R's integers are shown as they are, not as NA.
    list(df = data.frame(race = 0, sex = 0, birth_cohort = 3e9),
         message = "Invalid value of '3000000000' for birth_cohort at index 0. Birth cohort must be <= 2100."),
    list(df = data.frame(race = 0, sex = 0, birth_cohort = -3e9),
         message = "Invalid value of '-3000000000' for birth_cohort at index 0"),
    list(df = data.frame(race = -3e9, sex = 0, birth_cohort = 1950),
         message = "Invalid value of '-3000000000' for race at index 0"),
    # Every sex is still judged before any birth cohort, rows in order.
    list(df = data.frame(race = 0, sex = c(0, 0, 0.5), birth_cohort = c(1950.5, 1950, 1950)),
         message = "Invalid value of '0.5' for sex at index 2. sex must hold whole numbers.")
  )
  for (case in cases) {
    expect_error(suppressWarnings(vlm$runSimFromDataFrame(case$df)), case$message, fixed = TRUE)
  }
  expect_error(vlm$getReproConfig(), "No completed simulation", fixed = TRUE)
})

test_that("whole numbers stored as doubles or as text run as the integers they are", {
  vlm <- run_engine("tiny")
  integers <- persons(race = 0L, sex = c(0L, 1L, 1L), birth_cohort = c(1950L, 1951L, 1952L))
  expected <- vlm$runSimFromDataFrame(integers)
  doubles <- data.frame(race = 0, sex = c(0, 1, 1), birth_cohort = c(1950, 1951, 1952))
  text <- data.frame(race = "0", sex = c("0", "1", "1"), birth_cohort = c("1950", "1951", "1952"))
  expect_identical(vlm$runSimFromDataFrame(doubles), expected)
  expect_identical(vlm$runSimFromDataFrame(text), expected)
})

test_that("a person the mortality table has no value for stops the run before anything runs", {
  # The tiny mortality table without the rows of sex 1 born 1951, and without
  # ages 0-9 of sex 0 born 1950 (a partial gap).
  gapped <- edited_tiny_tables(function(folder) {
    path <- file.path(folder, "mort/acm.csv")
    lines <- readLines(path)
    fields <- strsplit(lines[-1], ",", fixed = TRUE)
    key <- vapply(fields, function(f) paste(f[1], f[2]), "")
    age <- vapply(fields, function(f) as.integer(f[3]), 0L)
    drop <- key == "1 1951" | (key == "0 1950" & age < 10)
    writeLines(c(lines[1], lines[-1][!drop]), path)
  })
  vlm <- run_engine("tiny")
  vlm$input_data_folder <- gapped
  message <- paste("The mortality table has no value at any age for race 0, sex 1 and year of",
                   "birth 1951: such a person cannot be simulated.")
  df <- persons(sex = c(0L, 1L, 1L), birth_cohort = c(1950L, 1952L, 1951L))
  expect_error(vlm$runSimFromDataFrame(df), message, fixed = TRUE)
  expect_error(vlm$runSimFromFixedValues(3L, 0L, 1L, 1951L), message, fixed = TRUE)
  folder <- tempfile("out_")
  dir.create(folder)
  out <- file.path(folder, "out.txt")
  expect_error(quiet(vlm$runSimFromDataFrame(df, out)), message, fixed = TRUE)
  expect_identical(list.files(folder), character())
  # A partial gap keeps its meaning: a range that reaches it ends alive.
  result <- vlm$runSimFromDataFrame(persons(sex = c(0L, 1L), birth_cohort = c(1950L, 1952L)))
  expect_identical(result$age_at_death, c(-999L, 25L))

  # Born before the mortality table's first birth year: refused before the run too.
  late <- edited_tiny_tables(function(folder) {
    path <- file.path(folder, "mort/acm.csv")
    lines <- readLines(path)
    writeLines(lines[!grepl("^[01],1950,", lines)], path)
  })
  vlm$input_data_folder <- late
  expect_error(vlm$runSimFromDataFrame(persons(birth_cohort = c(1951L, 1950L))),
               "Year of Birth: 1950 lies outside the birth years 1951-2300 of the mortality table.",
               fixed = TRUE)
})

test_that("every person is checked against the loaded tables before the first segment", {
  vlm <- run_engine("legacy_random")
  cases <- list(
    list(df = persons(race = c(0, 2)), message = "Invalid Race Value: 2, supplied to Orvandel."),
    list(df = persons(race = 65536), message = "Invalid Race Value: 65536, supplied to Orvandel."),
    list(df = persons(race = -1), message = "Invalid Race Value: -1, supplied to Orvandel."),
    list(df = persons(birth_cohort = 1949), message = "Invalid Year of Birth: 1949, supplied to Orvandel."),
    list(df = persons(birth_cohort = 1953), message = "Invalid Year of Birth: 1953, supplied to Orvandel."),
    list(df = persons(birth_cohort = -63586),
         message = "Invalid Year of Birth: -63586, supplied to Orvandel."),
    list(df = persons(race = 1, sex = 1),
         message = "Invalid Race/Sex Combination: 1/1, supplied to Orvandel."),
    # Per person: year of birth before race; rows in order.
    list(df = persons(race = c(0, 5), birth_cohort = c(1950, 1940)),
         message = "Invalid Year of Birth: 1940, supplied to Orvandel."),
    list(df = persons(race = c(5, 0), birth_cohort = c(1950, 1940)),
         message = "Invalid Race Value: 5, supplied to Orvandel.")
  )
  for (case in cases) {
    expect_error(vlm$runSimFromDataFrame(case$df), case$message, fixed = TRUE)
  }
  expect_error(run_engine("tiny")$runSimFromDataFrame(persons(race = 1)),
               "Invalid Race Value: 1, supplied to Orvandel.", fixed = TRUE)
})

test_that("the segment count follows number_of_segments, threads and the row count", {
  vlm <- fixture_engine("legacy_random")
  vlm$number_of_segments <- -1L
  suppressWarnings(vlm$num_threads <- 2L)
  cores <- vlm$num_threads  # lowered to the machine's cores if it has fewer
  skip_if(cores < 2L, "needs a machine with two hardware threads")
  cases <- data.frame(n = c(0L, 999L, 25000L), segments = c(1L, 1L, min(25L, 10L * cores)))
  for (i in seq_len(nrow(cases))) {
    n <- cases$n[i]
    df <- if (n == 0L) persons()[0, ] else persons(race = rep(0L, n))
    output <- capture.output(result <- vlm$runSimFromDataFrame(df))
    expect_identical(output, c(
      paste("[INFO] Windows: running simulation segments sequentially",
            "(parallel std::async workers disabled for DLL stability)."),
      sprintf("  [INFO] Auto-calculated number_of_segments=%d (cores=%d, repeat=%d)",
              cases$segments[i], cores, n),
      sprintf("  [INFO] For exact reproduction, set: vlm$number_of_segments <- %d",
              cases$segments[i])
    ))
    expect_identical(vlm$getReproConfig()$number_of_segments, cases$segments[i])
  }

  vlm$num_threads <- 1L
  expect_silent(vlm$runSimFromDataFrame(persons(race = rep(0L, 5000))))
  expect_identical(vlm$getReproConfig()$number_of_segments, 1L)
  vlm$number_of_segments <- 7L
  expect_silent(vlm$runSimFromDataFrame(persons()))
  expect_identical(vlm$getReproConfig()$number_of_segments, 7L)
})

test_that("equal settings reproduce a run; another segment count changes it", {
  df <- persons(race = rep(0:1, 200), sex = 0, birth_cohort = rep(c(1950, 1951, 1952), length.out = 400))
  run <- function(segments) {
    vlm <- run_engine("legacy_random")
    vlm$number_of_segments <- segments
    vlm$runSimFromDataFrame(df)
  }
  one <- run(1L)
  expect_identical(run(1L), one)
  three <- run(3L)
  expect_identical(run(3L), three)
  expect_false(identical(three[history_columns], one[history_columns]))
  # Segment 0 starts on the same substreams whatever the plan.
  first <- seq_len(400 / 3)
  expect_identical(three[first, ], one[first, ])
})

test_that("in-memory segments start on offset / size substreams, file segments on k", {
  run <- function(segments, file = "") {
    vlm <- run_engine("legacy_random", "none")
    vlm$number_of_segments <- segments
    result <- quiet(vlm$runSimFromFixedValues(10L, 0L, 0L, 1950L, file))
    if (nzchar(file)) data_lines(file)[history_columns] else result
  }
  # Ten persons in five segments of two: segment k draws from substreams k.
  five <- run(5L)
  # In four segments (3, 3, 2, 2 rows at offsets 0, 3, 6, 8) the in-memory run
  # takes substreams 0, 1, 3, 4 and the file run 0, 1, 2, 3.
  memory <- run(4L)
  file <- run(4L, tempfile(fileext = ".txt"))
  expect_identical(memory[1:6, ], file[1:6, ])
  expect_equal(memory[7:10, ], five[7:10, ], ignore_attr = TRUE)
  expect_equal(file[7:10, ], five[5:8, ], ignore_attr = TRUE)
  expect_false(isTRUE(all.equal(memory[7:10, ], file[7:10, ], check.attributes = FALSE)))
})

test_that("Mersenne Twister seeds are checked and rounded when the run builds its strategy", {
  vlm <- run_engine("legacy_random")
  suppressMessages(vlm$rng_strategy <- "MersenneTwister")
  df <- persons(race = rep(0:1, 50))
  vlm$mt_seeds <- c(3, 2, 3, 4)
  rounded <- vlm$runSimFromDataFrame(df)
  vlm$mt_seeds <- c(2.5, 2, 3, 4)
  expect_identical(vlm$runSimFromDataFrame(df), rounded)
  vlm$mt_seeds <- c(1, 2, 3, 4)
  expect_false(identical(vlm$runSimFromDataFrame(df), rounded))
  vlm$mt_seeds <- c(-1, 2, 3, 4)
  expect_error(vlm$runSimFromDataFrame(df),
               "Invalid MersenneTwister seed (must be finite and non-negative).", fixed = TRUE)
  # The refused run did not complete: there is no run to reproduce.
  expect_error(vlm$getReproConfig(), "No completed simulation", fixed = TRUE)
})

test_that("overloads pass their settings on and put output_file back", {
  vlm <- run_engine("tiny")
  df <- persons(sex = c(0, 1))
  plain <- vlm$runSimFromDataFrame(df)
  expect_identical(vlm$runSimFromDataFrame(df, ""), plain)
  expect_identical(vlm$runSimFromDataFrame(df, FALSE, ""), plain)
  expect_identical(vlm$runSimFromDataFrame(df, FALSE, NULL, ""), plain)

  bundle <- vlm$runSimFromDataFrame(df, TRUE, NULL, "")
  expect_identical(names(bundle), c("results", "original_config", "repro_config", "run_info"))
  expect_identical(bundle$results, plain)
  expect_identical(bundle$original_config, list())
  expect_identical(vlm$runSimFromDataFrame(df, TRUE, list(a = 1), "")$original_config,
                   list(a = 1))
  expect_error(vlm$runSimFromDataFrame(df, TRUE, NULL),
               "Expecting a single string value: [type=NULL; extent=0].", fixed = TRUE)

  # A one-off file run leaves the property as it was, also when it fails.
  vlm$output_file <- "kept.txt"
  out <- tempfile(fileext = ".txt")
  expect_identical(quiet(vlm$runSimFromDataFrame(df, out))$rows, 2L)
  expect_identical(vlm$output_file, "kept.txt")
  expect_error(vlm$runSimFromDataFrame(persons(sex = 2), TRUE, list(), out),
               "Invalid value of '2' for sex at index 0", fixed = TRUE)
  expect_identical(vlm$output_file, "kept.txt")
  # An empty argument means an in-memory run for this call.
  expect_identical(vlm$runSimFromDataFrame(df, ""), plain)
})

test_that("a data frame of the population run is taken through as.data.frame", {
  vlm <- run_engine("tiny")
  expect_identical(vlm$runSimFromDataFrame(list(race = 0L, sex = 1L, birth_cohort = 1950L)),
                   vlm$runSimFromDataFrame(persons(sex = 1)))
  expect_false(vlm$last_completed_sim_was_fixed_cohort())
})

test_that("CPD rows of unknown cohorts are reported when the run loads the tables", {
  vlm <- fixture_engine()
  vlm$input_data_folder <- extra_cpd_cohort_tables()
  vlm$num_threads <- 1L
  output <- capture.output(result <- vlm$runSimFromDataFrame(persons()))
  expect_identical(output, paste(
    "[INFO] CPD file: 44 rows loaded, 2 rows skipped",
    "(cohort labels not matching initiation cohorts)."))
})

test_that("an immediate cessation year outside the engine's 16 bits stops the run", {
  # Stored without a test, but 40000 would otherwise run as -25536.
  vlm <- run_engine()
  for (year in c(40000L, -32769L, .Machine$integer.max)) {
    vlm$immediate_cessation_year <- year
    expect_identical(vlm$immediate_cessation_year, year)
    message <- paste0("immediate_cessation_year must be between -32768 and 32767 to run ",
                      "(0 means no immediate cessation). Provided: ", year)
    expect_error(vlm$runSimFromDataFrame(persons()), message, fixed = TRUE)
    expect_error(vlm$runSimFromFixedValues(5L, 0L, 0L, 1950L), message, fixed = TRUE)
    expect_error(vlm$runSimFromDataFrame(persons(), tempfile()), message, fixed = TRUE)
  }
  for (year in c(-32768L, 32767L)) {
    vlm$immediate_cessation_year <- year
    expect_identical(nrow(vlm$runSimFromDataFrame(persons(sex = 0:1))), 2L)
  }
})
