# What travels between the caller and the workers of a run: persons packed
# one integer each, histories packed back, the CPD texts the caller makes from
# runs of the listed ages (the engine's own texts), and the assembly that puts
# the parts together in any order and refuses parts that do not fit.

history_part <- function(run) {
  run[intersect(c(Velmora:::.vlm_history_columns, "cpd_runs"), names(run))]
}

# Segments first .. first + count - 1 of a run of `people` in S segments, as
# a worker simulates them, and the rows they hold.
worker_part <- function(vlm, people, S, first, count, cpd, threads = 2L) {
  spans <- Velmora:::segment_spans(nrow(people), S, first, count)
  rows <- spans$offset[1] + seq_len(sum(spans$count))
  run <- Velmora:::simulate_segments(vlm, people[rows, ], S, first, count, nrow(people),
                                     threads, cpd)
  list(first_row = rows[1], rows = length(rows), part = history_part(run))
}

test_that("the caller's texts from runs of the listed ages are the engine's texts", {
  vlm <- run_engine("legacy_random")
  people <- varied_persons(3000)
  n <- nrow(people)
  for (format in c("sparse", "legacy")) {
    engine <- Velmora:::simulate_segments(vlm, people, 6, NA, NA, NA, 2L, format)
    listed <- history_part(Velmora:::simulate_segments(vlm, people, 6, NA, NA, NA, 3L,
                                                       "listed_runs"))
    for (packed in c(FALSE, TRUE)) {
      part <- if (packed) Velmora:::.vlm_packed_columns(listed, n) else listed
      expect_identical(names(part)[1], if (packed) "ages" else "smoking_initiation_age")
      assembly <- Velmora:::history_assembly(n, format)
      Velmora:::assembly_add(assembly, 1, n, part)
      expect_identical(Velmora:::assembly_columns(assembly), history_part(engine),
                       label = paste(format, if (packed) "packed" else "as columns"))
    }
  }
  # Texts list ages after death, which runs while alive leave out: the persons
  # who died while smoking are there to show they travel.
  died <- with(engine, smoking_initiation_age != -999 & age_at_death != -999 &
                 (smoking_cessation_age == -999 | smoking_cessation_age > age_at_death))
  expect_gt(sum(died), 10)
})

test_that("parts arriving in any order make the whole run, packed or not", {
  vlm <- run_engine("legacy_random")
  people <- varied_persons(100)
  for (cpd in c("none", "runs", "sparse")) {
    travel <- if (cpd == "sparse") "listed_runs" else cpd
    whole <- history_part(Velmora:::simulate_segments(vlm, people, 7, NA, NA, NA, 1L, cpd))
    parts <- list(worker_part(vlm, people, 7, 1, 3, travel),
                  worker_part(vlm, people, 7, 4, 1, travel),
                  worker_part(vlm, people, 7, 5, 3, travel))
    for (packed in c(FALSE, TRUE)) {
      assembly <- Velmora:::history_assembly(100, cpd)
      for (p in parts[c(3, 1, 2)]) {
        part <- if (packed) Velmora:::.vlm_packed_columns(p$part, p$rows) else p$part
        Velmora:::assembly_add(assembly, p$first_row, p$rows, part)
      }
      expect_identical(Velmora:::assembly_columns(assembly), whole,
                       label = paste(cpd, if (packed) "packed" else "as columns"))
    }
  }
})

test_that("values that do not fit travel unpacked; parts that do not fit are refused", {
  ages <- list(smoking_initiation_age = c(12L, -999L), smoking_cessation_age = c(-999L, -999L),
               age_at_death = c(254L, 40L))
  expect_identical(Velmora:::pack_ages(ages), as.raw(c(12, 255, 255, 255, 254, 40)))
  for (bad in list(255L, -1L, NA_integer_)) {
    expect_null(Velmora:::pack_ages(replace(ages, "age_at_death", list(c(bad, 40L)))),
                label = bad)
  }
  runs <- list(person = c(1L, 1L, 2L), from_age = c(15L, 20L, 30L), to_age = c(19L, 60L, 30L),
               cpd = c(10L, 20L, 131071L))
  expect_type(Velmora:::pack_runs(runs, 2), "list")
  unpackable <- list(list(cpd = c(10L, 20L, 131072L)), list(cpd = c(10L, -1L, 3L)),
                     list(cpd = c(10L, NA, 3L)), list(to_age = c(19L, 128L, 30L)),
                     list(person = c(2L, 1L, 2L)))
  for (change in unpackable) {
    expect_null(Velmora:::pack_runs(modifyList(runs, change), 2), label = deparse(change))
  }

  part <- list(smoking_initiation_age = 1:2, smoking_cessation_age = 1:2, age_at_death = 1:2)
  add <- function(assembly, first, rows, part) {
    tryCatch({
      Velmora:::assembly_add(assembly, first, rows, part)
      NA_character_
    }, error = conditionMessage)
  }
  assembly <- Velmora:::history_assembly(5, "none")
  expect_identical(add(assembly, 2, 2, part), NA_character_)
  cases <- list(
    list(first = 3, rows = 2, part = part, message = "two parts of the run hold the same rows"),
    list(first = 1, rows = 2, part = part, message = "two parts of the run hold the same rows"),
    list(first = 5, rows = 2, part = part,
         message = "a part of the run holds rows past the run's 5"),
    list(first = 4, rows = 2, part = part["age_at_death"],
         message = "the column smoking_initiation_age of a part of the run is not 2 integers"),
    list(first = 4, rows = 2, part = list(ages = as.raw(1:5)),
         message = "the packed ages of a chunk of the run are not 6 bytes")
  )
  for (case in cases) {
    expect_identical(add(assembly, case$first, case$rows, case$part), case$message,
                     label = case$message)
  }
  expect_error(Velmora:::assembly_columns(assembly), "the run's parts hold 2 of its 5 persons",
               fixed = TRUE)
  texts <- Velmora:::history_assembly(2, "sparse")
  expect_match(add(texts, 1, 2, part), "has no cigarettes-per-day runs", fixed = TRUE)
  gap <- c(part, list(cpd_runs = list(person = c(1L, 1L), from_age = c(15L, 18L),
                                      to_age = c(16L, 20L), cpd = c(5L, 6L))))
  expect_match(add(texts, 1, 2, gap), "must follow each other, age after age", fixed = TRUE)
  unordered <- modifyList(gap, list(cpd_runs = list(person = c(2L, 1L))))
  expect_match(add(texts, 1, 2, unordered), "are not of its persons, in their order", fixed = TRUE)
})

test_that("persons are packed one integer each, chunk by chunk, and read back as given", {
  vlm <- run_engine("legacy_random")
  people <- varied_persons(30)
  prepared <- Velmora:::prepare_population(vlm, people, NULL, c(11, 0, 19))
  expect_identical(prepared$varying, c(race = TRUE, sex = TRUE, birth_cohort = TRUE))
  expect_identical(lengths(prepared$persons), c(11L, 0L, 19L))
  unpacked <- lapply(prepared$persons, Velmora:::unpack_persons)
  for (column in c("race", "sex", "birth_cohort")) {
    expect_identical(unlist(lapply(unpacked, `[[`, column)), as.integer(people[[column]]),
                     label = column)
  }
  constant <- Velmora:::prepare_population(vlm, persons(race = 1L, sex = rep(0L, 4)), NULL)
  expect_null(constant$persons)
  expect_identical(constant$varying, c(race = FALSE, sex = FALSE, birth_cohort = FALSE))
  # No rows: every column counts as varying, as the one-machine result keeps them.
  expect_true(all(Velmora:::prepare_population(vlm, people[0, ], NULL, 0)$varying))
  expect_error(Velmora:::prepare_population(vlm, people, NULL, c(11, 18)),
               "chunks hold 29 rows, the persons 30", fixed = TRUE)
  # Persons refused in two chunks checked on threads of their own: the first
  # is named, as one pass over the rows finds it.
  cases <- list(list(year = 17, race = 25, message = "Invalid Year of Birth: 1949"),
                list(year = 25, race = 17, message = "Invalid Race Value: 2"))
  for (case in cases) {
    bad <- people
    bad$birth_cohort[case$year] <- 1949
    bad$race[case$race] <- 2
    for (threads in c(1L, 3L)) {
      expect_error(Velmora:::prepare_population(vlm, bad, NULL, c(11, 0, 19), threads),
                   case$message, fixed = TRUE, label = paste(case$message, threads))
      expect_error(Velmora:::prepare_population(vlm, bad, NULL, NULL, threads),
                   case$message, fixed = TRUE, label = paste(case$message, threads))
    }
  }
})
