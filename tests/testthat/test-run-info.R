# Run bundles: the run information and the reproducibility list that identifies
# a result well enough to verify a rerun.

test_that("the bundle's run info describes the software, the machine and the run", {
  vlm <- run_engine("legacy_random")
  bundle <- vlm$runSimFromDataFrame(persons(race = rep(0:1, 10)), TRUE, NULL, "")
  info <- bundle$run_info
  expect_identical(names(info), c("package", "package_version", "core_version", "r_version",
                                  "platform", "time", "hardware_threads", "persons"))
  expect_identical(info[c("package", "core_version", "r_version", "platform", "persons")],
                   list(package = "Velmora", core_version = "6.5.3",
                        r_version = R.version$version.string, platform = R.version$platform,
                        persons = 20L))
  expect_identical(info$package_version, as.character(packageVersion("Velmora")))
  expect_match(info$time, "^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d")
  # Called on its own, it knows no run.
  expect_identical(Velmora:::.vlm_build_run_info("6.5.3")$persons, NA_integer_)
})

test_that("the reproducibility list identifies the result and lets a rerun be verified", {
  vlm <- run_engine("legacy_random")
  vlm$number_of_segments <- 2L
  vlm$rngstream_seed <- c(11, 22, 33, 44, 55, 66)
  df <- persons(race = rep(0:1, 50), birth_cohort = 1951)
  bundle <- vlm$runSimFromDataFrame(df, TRUE, NULL, "")
  repro <- bundle$repro_config
  expect_identical(repro$number_of_segments, 2L)
  expect_identical(repro$cohort_year, 1951L)
  expect_identical(repro$individuals, 100L)
  result <- repro$package_repro$result
  expect_identical(result[c("persons", "rows")], list(persons = 100L, rows = 100L))
  expect_match(result$md5, "^[0-9a-f]{32}$")

  # The list applies without a warning and the rerun gives the same checksum.
  expect_silent(rerun <- new(VLMInterface, repro))
  rerun$num_threads <- 1L
  again <- rerun$runSimFromDataFrame(df, TRUE, NULL, "")
  expect_identical(again$results, bundle$results)
  expect_identical(again$repro_config$package_repro$result, result)

  rerun$number_of_segments <- 3L
  other <- rerun$runSimFromDataFrame(df, TRUE, NULL, "")
  expect_false(identical(other$repro_config$package_repro$result$md5, result$md5))
})

test_that("a file run's bundle checksums the written file", {
  vlm <- run_engine("tiny")
  out <- tempfile(fileext = ".txt")
  bundle <- quiet(vlm$runSimFromDataFrame(persons(sex = c(0, 1)), TRUE, out))
  expect_identical(bundle$results$rows, 2L)
  expect_identical(bundle$run_info$persons, 2L)
  expect_identical(bundle$repro_config$package_repro$result$output_file_md5,
                   unname(tools::md5sum(out)))
})
