# Runs whose histories go to a dataset folder of Parquet files: read back equal
# to the one-machine run, selections of columns and segments, the manifest and
# the files' plain types, and folders that hold no finished dataset.

test_that("a dataset reads back as the one-machine histories, whole or in part", {
  # Three workers make chunks of both segment sizes; 30 segments leave some empty.
  local_plan(future::multicore, workers = 3)
  n <- 24L
  people <- varied_persons(n)
  cases <- expand.grid(segments = c(1L, 5L, 30L), format = c("none", "sparse", "legacy"),
                       stringsAsFactors = FALSE)
  for (i in seq_len(nrow(cases))) {
    S <- cases$segments[i]
    label <- sprintf("%d segments, %s", S, cases$format[i])
    vlm <- run_engine("legacy_random", cases$format[i])
    expected <- one_machine(vlm, S)$runSimFromDataFrame(people)
    path <- local_dataset_path()
    written <- vlm_run_future(vlm, people, segments = S, dataset = path)
    expect_s3_class(written, "vlm_dataset")
    expect_identical(sum(written$files$rows), n, label = label)
    expect_identical(vlm_open_dataset(path), expected, label = label)
    expect_identical(vlm_open_dataset(written, columns = c("age_at_death", "race")),
                     expected[c("age_at_death", "race")], label = label)
    picked <- unique(pmin(c(S, 1L, 2L), S))
    expect_identical(vlm_open_dataset(path, segments = picked),
                     renumbered(expected[segment_rows(n, S, picked), ]), label = label)
  }
  # Segments without persons give no rows, with every column of its type.
  vlm <- run_engine("legacy_random")
  path <- local_dataset_path()
  vlm_run_future(vlm, people, segments = 30, dataset = path)
  expect_identical(vlm_open_dataset(path, segments = 25:30),
                   one_machine(vlm, 30L)$runSimFromDataFrame(people)[0, ])

  # A fixed cohort, and a run without persons.
  path <- local_dataset_path()
  vlm_run_future_fixed(vlm, 30, 0, 1, 1952, segments = 4, dataset = path)
  expect_identical(vlm_open_dataset(path),
                   one_machine(vlm, 4L)$runSimFromFixedValues(30L, 0L, 1L, 1952L))
  path <- local_dataset_path()
  vlm_run_future(vlm, persons()[0, ], segments = 3, dataset = path)
  expect_identical(vlm_open_dataset(path),
                   one_machine(vlm, 3L)$runSimFromDataFrame(persons()[0, ]))
})

test_that("summaries and a dataset come from one run, and the bundle describes it", {
  local_plan(future::sequential)
  vlm <- run_engine("legacy_random", "legacy")
  people <- varied_persons(40)
  expected <- one_machine(vlm, 6L)$runSimFromDataFrame(people)
  path <- local_dataset_path()
  counted <- vlm_run_future(vlm, people, segments = 6, summarise = nrow, dataset = path)
  expect_identical(counted, 40L)
  expect_identical(vlm_open_dataset(path), expected)

  path <- local_dataset_path()
  bundle <- vlm_run_future(vlm, people, segments = 6, attach_run_info = TRUE, dataset = path)
  expect_s3_class(bundle$results, "vlm_dataset")
  expect_identical(bundle$repro_config$number_of_segments, 6L)
  expect_identical(bundle$repro_config$individuals, 40L)
  expect_identical(vlm_open_dataset(bundle$results), expected)
})

test_that("the manifest records the run, and the parts are plain Parquet files", {
  local_plan(future::multicore, workers = 2)
  vlm <- run_engine("legacy_random", "sparse")
  vlm$rngstream_seed <- c(4294967000, 17, 2^31, 99, 4294944000, 3)
  people <- varied_persons(30)
  path <- local_dataset_path()
  written <- vlm_run_future(vlm, people, segments = 4, dataset = path)
  # Events that did not happen as missing values, as the result gives them.
  missing <- local_dataset_path()
  vlm_simulate(vlm, people, missing = "NA", dataset = missing)
  expect_identical(vlm_open_dataset(missing), plain_frame(vlm_simulate(vlm, people,
                                                                      missing = "NA")))
  manifest <- jsonlite::fromJSON(file.path(path, "manifest.json"))
  parts <- manifest$files$histories
  tables <- file.path(fixture_folder("legacy_random"),
                      c("smok/initiation.csv", "smok/cessation.csv", "mort/acm.csv",
                        "smok/cpd.csv"))
  expect_identical(manifest[c("format", "version", "persons", "segments", "cpd_format")],
                   list(format = "velmora-dataset", version = 1L, persons = 30L, segments = 4L,
                        cpd_format = "sparse"))
  expect_identical(manifest$seed, vlm$get_current_seeds())
  expect_identical(unlist(manifest$table_checksums), structure(
    unname(tools::md5sum(tables)), names = c("initiation", "cessation", "mortality", "cpd")))
  # The parts are all the folder holds besides the manifest: no temporary file is left.
  expect_setequal(list.files(path, all.files = TRUE, no.. = TRUE),
                  c("manifest.json", parts$file))
  expect_identical(parts$first_row, cumsum(c(1L, parts$rows))[seq_len(nrow(parts))])
  expect_identical(sum(parts$rows), 30L)
  expect_equal(parts$bytes, unname(file.size(file.path(path, parts$file))))
  expect_identical(written$files$file, parts$file)

  # Plain types that any reader takes, and no metadata needed to read them.
  schema <- nanoparquet::read_parquet_schema(file.path(path, parts$file[1]))[-1, ]
  expect_identical(schema$name, c("race", "sex", "birth_cohort", "smoking_initiation_age",
                                  "smoking_cessation_age", "age_at_death",
                                  "cigarettes_per_day"))
  expect_identical(schema$type, c(rep("INT32", 6), "BYTE_ARRAY"))
  expect_identical(unique(schema$repetition_type), "REQUIRED")
  metadata <- nanoparquet::read_parquet_metadata(file.path(path, parts$file[1]))
  expect_identical(nrow(metadata$file_meta_data$key_value_metadata[[1]]), 0L)

  # The manifest's settings repeat the run on one machine.
  again <- new(VLMInterface, manifest$settings)
  again$cpd_format <- manifest$cpd_format
  expect_identical(quiet(again$runSimFromDataFrame(people)), vlm_open_dataset(path))
})

test_that("a run that fails leaves no manifest, and its folder can be written again", {
  local_plan(future::sequential)
  vlm <- run_engine("legacy_random")
  people <- varied_persons(30)
  path <- local_dataset_path()
  failing <- function(r) if (r$race[1] == 1) stop("no room left") else nrow(r)
  expect_error(vlm_run_future(vlm, people, segments = 3, summarise = failing, dataset = path),
               "Segment 2 of 3 (rows 11 to 20) failed: no room left", fixed = TRUE)
  # Nothing is left: no part, no staging folder, no lock.
  expect_identical(list.files(path, all.files = TRUE, no.. = TRUE), character())
  expect_error(vlm_open_dataset(path), paste0(
    "holds no finished dataset: it has no manifest.json, which a dataset run writes last"),
    fixed = TRUE)
  # A new run clears what the failed one left, and what writers cut short left.
  dir.create(file.path(path, ".staging-node7-123-k2x9"))
  left <- c(".staging-node7-123-k2x9/histories-0000000002-0000000003.parquet",
            ".manifest.json.node7-123-k2x9.tmp", "histories-0000000001-0000000001.parquet")
  for (name in left) writeLines("cut short", file.path(path, name))
  written <- vlm_run_future(vlm, people, segments = 3, dataset = path)
  expect_identical(vlm_open_dataset(path), one_machine(vlm, 3L)$runSimFromDataFrame(people))
  expect_setequal(list.files(path, all.files = TRUE, no.. = TRUE),
                  c("manifest.json", written$files$file))

  # A finished dataset, another file or a file as the folder are left alone.
  expect_error(vlm_run_future(vlm, people, segments = 3, dataset = path),
               "already holds a finished dataset: remove it or give another folder", fixed = TRUE)
  other <- local_dataset_path()
  dir.create(other)
  writeLines("keep me", file.path(other, "notes.txt"))
  expect_error(vlm_run_future(vlm, people, segments = 3, dataset = other),
               "holds other files (notes.txt): give an empty or new folder", fixed = TRUE)
  expect_identical(list.files(other), "notes.txt")
  expect_error(vlm_run_future(vlm, people, segments = 3, dataset = file.path(other, "notes.txt")),
               "is a file, not a folder", fixed = TRUE)
})

test_that("a dataset changed after its run is refused when read", {
  local_plan(future::multicore, workers = 2)
  vlm <- run_engine("legacy_random")
  path <- local_dataset_path()
  written <- vlm_run_future(vlm, varied_persons(30), segments = 3, dataset = path)
  parts <- file.path(path, written$files$file)
  expect_length(parts, 2L)
  file.copy(parts[2], parts[1], overwrite = TRUE)
  expect_error(vlm_open_dataset(path), sprintf(
    "The dataset part %s holds 10 rows where the manifest lists 20", basename(parts[1])),
    fixed = TRUE)
  # Only the parts that a selection needs are read.
  expect_identical(nrow(vlm_open_dataset(path, segments = 3)), 10L)
  unlink(parts[2])
  expect_error(vlm_open_dataset(path, segments = 3),
               sprintf("has lost its part %s", basename(parts[2])), fixed = TRUE)
  writeLines("{", file.path(path, "manifest.json"))
  expect_error(vlm_open_dataset(path), "The manifest.json of", fixed = TRUE)
})

test_that("dataset arguments are checked with clear messages", {
  local_plan(future::sequential)
  vlm <- run_engine("legacy_random")
  people <- varied_persons(6)
  for (bad in list(NA_character_, c("a", "b"), 1, "")) {
    expect_error(vlm_run_future(vlm, people, dataset = bad),
                 "dataset must be the path of a folder (one string), or NULL", fixed = TRUE)
  }
  expect_error(vlm_run_future_fixed(vlm, 3, 0, 0, 1950, dataset = 2), "dataset must be",
               fixed = TRUE)
  path <- local_dataset_path()
  vlm_run_future(vlm, people, segments = 2, dataset = path)
  cases <- list(
    list(args = list(columns = "shoe_size"),
         message = "columns must be names of the dataset's columns, each once: race, sex"),
    list(args = list(columns = c("race", "race")), message = "columns must be names"),
    list(args = list(segments = 0), message = "segments must be whole numbers from 1 to 2"),
    list(args = list(segments = 1.5), message = "segments must be whole numbers"),
    list(args = list(segments = 3), message = "segments must be whole numbers"),
    list(args = list(segments = NA), message = "segments must be whole numbers")
  )
  for (case in cases) {
    expect_error(do.call(vlm_open_dataset, c(list(path), case$args)), case$message,
                 fixed = TRUE, label = deparse(case$args))
  }
  expect_error(vlm_open_dataset(c(path, path)), "path must be the folder of a dataset",
               fixed = TRUE)
})

test_that("CPD runs written by the workers read back as the one-machine runs", {
  local_plan(future::multicore, workers = 3)
  vlm <- run_engine("legacy_random", "none")
  people <- varied_persons(50)
  S <- 6L
  histories <- one_machine(vlm, S)$runSimFromDataFrame(people)
  runs <- vlm_cpd_runs(vlm_simulate(vlm, people, threads = 1, segments = S, cpd = "runs"))
  path <- local_dataset_path()
  written <- vlm_run_future(vlm, people, segments = S, dataset = path, cpd = "runs")
  expect_identical(unique(written$files$table), c("histories", "cpd_runs"))
  expect_identical(vlm_open_dataset(path), histories)
  expect_identical(vlm_open_dataset(path, table = "cpd_runs"), runs)
  picked <- c(2L, 5L)
  kept <- runs$person %in% segment_rows(50, S, picked)
  expect_identical(vlm_open_dataset(path, table = "cpd_runs", segments = picked),
                   renumbered(runs[kept, ]))
  expect_identical(vlm_open_dataset(path, table = "cpd_runs", columns = "cpd"), runs["cpd"])
  expect_output(print(written), "vlm_open_dataset(path, table = \"cpd_runs\")", fixed = TRUE)

  path <- local_dataset_path()
  vlm_run_future(vlm, people, segments = S, dataset = path, cpd = "sparse")
  expect_error(vlm_open_dataset(path, table = "cpd_runs"),
               "has no cpd_runs: its run gave cigarettes per day as \"sparse\"", fixed = TRUE)
  expect_error(vlm_open_dataset(path, table = "runs"), "table must be \"histories\" or",
               fixed = TRUE)
})

test_that("vlm_simulate() writes, chunk by chunk, the rows it returns", {
  vlm <- run_engine("legacy_random", "none")
  people <- varied_persons(60)
  people$id <- sprintf("person %d", 1:60)
  people$weight <- c(NA, seq(0.5, 29.5, by = 0.5))
  people$urban <- rep(c(TRUE, FALSE, NA), 20)
  for (cpd in c("sparse", "runs")) {
    expected <- vlm_simulate(vlm, people, threads = 2, segments = 9, cpd = cpd)
    # Chunks of at most 7 persons: one or more segments each.
    for (largest in c(7, Inf)) {
      label <- sprintf("%s, chunks of %s", cpd, largest)
      path <- local_dataset_path()
      written <- Velmora:::.vlm_simulate_dataset(vlm, people, 3L, 9, cpd, "-999", path,
                                                 largest)
      expect_identical(nrow(written$files),
                       (if (largest == 7) 9L else 1L) * (if (cpd == "runs") 2L else 1L),
                       label = label)
      expect_identical(vlm_open_dataset(path), plain_frame(expected), label = label)
      if (cpd == "runs") {
        expect_identical(vlm_open_dataset(path, table = "cpd_runs"), vlm_cpd_runs(expected),
                         label = label)
      }
    }
  }
  # Through the front door, on threads, with the persons' own segment count.
  path <- local_dataset_path()
  expect_s3_class(vlm_simulate(vlm, people, cpd = "runs", dataset = path), "vlm_dataset")
  expect_identical(vlm_open_dataset(path, table = "cpd_runs"),
                   vlm_cpd_runs(vlm_simulate(vlm, people, cpd = "runs")))
  # Events that did not happen as missing values, as the result gives them.
  missing <- local_dataset_path()
  vlm_simulate(vlm, people, missing = "NA", dataset = missing)
  expect_identical(vlm_open_dataset(missing), plain_frame(vlm_simulate(vlm, people,
                                                                      missing = "NA")))
  manifest <- jsonlite::fromJSON(file.path(path, "manifest.json"))
  expect_identical(manifest$columns$histories$type,
                   c("int32", "int32", "int32", "string", "double", "boolean", "int32", "int32",
                     "int32"))
  people$group <- factor(rep(c("a", "b"), 30))
  expect_error(vlm_simulate(vlm, people, dataset = local_dataset_path()),
               "column group of persons is a factor (convert it first", fixed = TRUE)
})

test_that("one run at a time writes a dataset folder; a lock whose run is gone is taken over", {
  vlm <- run_engine("legacy_random")
  people <- varied_persons(20)
  path <- local_dataset_path()
  holder <- Velmora:::.vlm_dataset_begin(path)
  expect_error(vlm_simulate(vlm, people, dataset = path), sprintf(paste0(
    "Another run is writing a dataset in %s (process %d on %s, since"),
    holder$folder, Sys.getpid(), Sys.info()[["nodename"]]), fixed = TRUE)
  Velmora:::.vlm_dataset_abandon(holder)
  expect_identical(list.files(path, all.files = TRUE, no.. = TRUE), character())

  lock <- file.path(path, ".velmora-lock")
  owner <- function(host, pid) {
    dir.create(lock)
    writeLines(c(paste0("host=", host), paste0("pid=", pid), "since=2024-01-01 10:00:00",
                 "token=other"), file.path(lock, "owner"))
  }
  # A process of this machine that is gone: no process has this number.
  gone <- as.integer(readLines("/proc/sys/kernel/pid_max")) - 1L
  while (isTRUE(tools::pskill(gone, 0L))) gone <- gone - 1L
  owner(Sys.info()[["nodename"]], gone)
  vlm_simulate(vlm, people, dataset = path)
  expect_identical(list.files(path, all.files = TRUE, no.. = TRUE),
                   c("histories-0000000001-0000000001.parquet", "manifest.json"))
  # Another machine's run cannot be judged from here.
  other <- local_dataset_path()
  dir.create(other)
  lock <- file.path(other, ".velmora-lock")
  owner("another-node", 1L)
  expect_error(vlm_simulate(vlm, people, dataset = other),
               "(process 1 on another-node, since 2024-01-01 10:00:00)", fixed = TRUE)
})

test_that("an interrupted dataset run leaves neither a manifest nor a lock", {
  local_plan(future::sequential)
  vlm <- run_engine("legacy_random")
  people <- varied_persons(40)
  path <- local_dataset_path()
  seen <- 0
  interrupting <- function(r) {
    seen <<- seen + 1
    if (seen == 2) {
      tools::pskill(Sys.getpid(), tools::SIGINT)
      Sys.sleep(5)
    }
    nrow(r)
  }
  outcome <- tryCatch(vlm_run_future(vlm, people, segments = 4, summarise = interrupting,
                                     dataset = path),
                      interrupt = function(e) "interrupted")
  expect_identical(outcome, "interrupted")
  expect_identical(list.files(path, all.files = TRUE, no.. = TRUE), character())
  # The folder takes the next run.
  vlm_run_future(vlm, people, segments = 4, dataset = path)
  expect_identical(vlm_open_dataset(path), one_machine(vlm, 4L)$runSimFromDataFrame(people))
})
