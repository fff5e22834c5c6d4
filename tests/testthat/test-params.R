test_that("the cache folder follows R_USER_CACHE_DIR, in R and in the engine", {
  cache <- local_params_cache()
  expect_identical(vlm_params_cache_dir(), cache)
  expect_identical(new(VLMInterface)$params_cache_dir, cache)
})

test_that("a bundle with all four tables becomes the engine's input layout", {
  skip_without_zip()
  cache <- local_params_cache()
  zip <- make_bundle(all_files)
  vlm <- new(VLMInterface)
  expect_invisible(load_params(vlm, smok = zip, mort = zip))

  folder <- file.path(cache, unname(tools::md5sum(zip)))
  expect_identical(vlm$input_data_folder, normalizePath(folder))
  expect_identical(c(vlm$initiation_filename, vlm$cessation_filename, vlm$cpd_filename,
                     vlm$mortality_filename), all_files)
  for (f in all_files) {
    expect_identical(readLines(file.path(folder, f)), readLines(file.path(fixture_folder(), f)))
  }
  expect_identical(vlm$smok_params_source, normalizePath(zip))
  expect_identical(vlm$mort_params_source, normalizePath(zip))
  expect_identical(vlm$mort_params_type, "acm")
  expect_identical(vlm$get_data_shape()$num_cohorts, fixture_engine()$get_data_shape()$num_cohorts)

  config <- vlm$getConfig()
  expect_identical(config[c("input_data_folder", "smok_params_source", "mort_params_source",
                            "mort_params_type")],
                   list(input_data_folder = vlm$input_data_folder,
                        smok_params_source = normalizePath(zip),
                        mort_params_source = normalizePath(zip), mort_params_type = "acm"))
  copy <- new(VLMInterface, config)
  expect_identical(copy$getConfig()[-20], config[-20])
})

test_that("bundles in separate cache folders share the cache as input folder", {
  skip_without_zip()
  cache <- local_params_cache()
  smok <- make_bundle(smok_files, prefix = "tables-2018/")
  mort <- make_bundle("mort/acm.csv", rename = c("mort/acm.csv" = "mort/ocm.csv"))
  vlm <- new(VLMInterface)
  load_params(vlm, smok = smok, mort = mort, mort_type = "ocm")

  expect_identical(vlm$input_data_folder, normalizePath(cache))
  smok_md5 <- unname(tools::md5sum(smok))
  mort_md5 <- unname(tools::md5sum(mort))
  expect_identical(vlm$initiation_filename,
                   paste0(smok_md5, "/tables-2018/smok/initiation.csv"))
  expect_identical(vlm$cpd_filename, paste0(smok_md5, "/tables-2018/smok/cpd.csv"))
  expect_identical(vlm$mortality_filename, paste0(mort_md5, "/mort/ocm.csv"))
  expect_identical(vlm$mort_params_type, "ocm")
  expect_type(vlm$get_data_shape(), "list")
})

test_that("loading one kind keeps the tables of the other where they are", {
  skip_without_zip()
  local_params_cache()
  vlm <- fixture_engine()
  load_params(vlm, smok = make_bundle(smok_files))

  expect_identical(engine_path(vlm, vlm$mortality_filename),
                   normalizePath(file.path(fixture_folder(), "mort/acm.csv")))
  expect_match(vlm$initiation_filename, "/smok/initiation.csv$")
  expect_identical(vlm$mort_params_source, "")
  expect_identical(vlm$mort_params_type, "")

  mort <- make_bundle("mort/acm.csv")
  smok_path <- engine_path(vlm, vlm$initiation_filename)
  smok_source <- vlm$smok_params_source
  load_params(vlm, mort = mort)
  expect_identical(engine_path(vlm, vlm$initiation_filename), smok_path)
  expect_identical(vlm$smok_params_source, smok_source)
  expect_identical(vlm$mort_params_source, normalizePath(mort))
})

test_that("a cached bundle is not extracted again unless refreshed", {
  skip_without_zip()
  cache <- local_params_cache()
  zip <- make_bundle(all_files)
  vlm <- new(VLMInterface)
  load_params(vlm, smok = zip)
  folder <- file.path(cache, unname(tools::md5sum(zip)))
  marker <- file.path(folder, "left-by-test")
  writeLines("here", marker)

  load_params(new(VLMInterface), smok = zip, mort = zip)
  expect_true(file.exists(marker))
  load_params(new(VLMInterface), smok = zip, refresh = TRUE)
  expect_false(file.exists(marker))
  expect_true(file.exists(file.path(folder, "smok/initiation.csv")))
  expect_identical(setdiff(list.files(cache, all.files = TRUE, no.. = TRUE),
                           basename(folder)), character())
})

test_that("a cached bundle that no longer holds what was extracted is extracted again", {
  skip_without_zip()
  cache <- local_params_cache()
  zip <- make_bundle(all_files)
  url <- paste0("file://", normalizePath(zip))
  folder <- file.path(cache, unname(tools::md5sum(zip)))
  table <- file.path(folder, "smok/cessation.csv")
  fixture <- file.path(fixture_folder(), "smok/cessation.csv")
  cases <- list(
    list(source = zip, reason = "smok/cessation.csv has changed since it was written",
         tamper = function() writeLines(readLines(fixture)[1:5], table)),
    list(source = zip, reason = "smok/cessation.csv is a link",
         tamper = function() file.remove(table) && file.symlink(fixture, table)),
    list(source = zip, reason = "it has no readable record of its files",
         tamper = function() file.remove(file.path(folder, ".velmora-files"))),
    # A URL fetched before is downloaded again.
    list(source = url, reason = "smok/cessation.csv is missing",
         tamper = function() file.remove(table))
  )
  for (case in cases) {
    if (grepl("link", case$reason) && .Platform$OS.type == "windows") next
    load_params(new(VLMInterface), smok = case$source)
    case$tamper()
    vlm <- new(VLMInterface)
    expect_message(load_params(vlm, smok = case$source), case$reason, fixed = TRUE)
    expect_identical(Sys.readlink(table), "")
    expect_identical(readLines(engine_path(vlm, vlm$cessation_filename)), readLines(fixture))
    expect_silent(load_params(new(VLMInterface), smok = case$source))
  }
})

test_that("refresh replaces only what differs, in place", {
  skip_without_zip()
  cache <- local_params_cache()
  zip <- make_bundle(all_files)
  load_params(new(VLMInterface), smok = zip)
  folder <- file.path(cache, unname(tools::md5sum(zip)))
  tables <- file.path(folder, all_files)
  long_ago <- as.POSIXct("2001-01-01", tz = "UTC")
  Sys.setFileTime(tables, long_ago)
  writeLines("cut", tables[2])
  Sys.setFileTime(tables[2], long_ago)
  # Another session's engine reads from the folder meanwhile.
  reader <- new(VLMInterface)
  load_params(reader, smok = zip, mort = zip, refresh = TRUE)
  times <- as.numeric(file.info(tables)$mtime)
  expect_identical(times[-2], rep(as.numeric(long_ago), 3))
  expect_gt(times[2], as.numeric(long_ago))
  expect_identical(readLines(tables[2]), readLines(file.path(fixture_folder(), all_files[2])))
  expect_identical(reader$input_data_folder, normalizePath(folder))
})

test_that("a bundle that is not a regular file is refused before it is read", {
  local_params_cache()
  vlm <- new(VLMInterface)
  skip_on_os("windows")
  fifo <- tempfile("bundle-", fileext = ".zip")
  skip_if(system2("mkfifo", fifo) != 0L, "no mkfifo")
  on.exit(unlink(fifo), add = TRUE)
  for (source in c("/dev/zero", fifo)) {
    expect_error(load_params(vlm, smok = source),
                 paste("Parameter bundle", source, "is not a regular file"), fixed = TRUE)
  }
})

test_that("a bundle given as a URL is downloaded once", {
  skip_without_zip()
  cache <- local_params_cache()
  zip <- make_bundle(all_files)
  url <- paste0("file://", normalizePath(zip))
  vlm <- new(VLMInterface)
  load_params(vlm, smok = url, mort = url)
  expect_identical(vlm$smok_params_source, url)
  expect_identical(vlm$input_data_folder,
                   normalizePath(file.path(cache, unname(tools::md5sum(zip)))))

  unlink(zip)
  again <- new(VLMInterface)
  load_params(again, smok = url, mort = url)
  expect_identical(again$input_data_folder, vlm$input_data_folder)
  expect_error(load_params(again, smok = url, refresh = TRUE),
               paste("Could not download parameter bundle", url), fixed = TRUE)
})

test_that("entries that would land outside the cache are refused before writing", {
  skip_without_zip()
  cases <- list(
    c(from = "zz/evil.txt", to = "../evil.txt"),
    c(from = "smok/zzzzz/x.txt", to = "smok/../../x.txt"),
    c(from = "Qtmp/evil.txt", to = "/tmp/evil.txt"),
    c(from = "Cxevil.txt", to = "C:evil.txt"),
    c(from = "zz\\evil.txt", to = "..\\evil.txt")
  )
  for (case in cases) {
    cache <- local_params_cache()
    zip <- rename_zip_entry(make_bundle(all_files, extra = case[["from"]]), case[["from"]],
                            case[["to"]])
    vlm <- new(VLMInterface)
    before <- vlm$getConfig()
    expect_error(load_params(vlm, smok = zip),
                 paste0("Parameter bundle ", zip, " is refused: entry \"", case[["to"]],
                        "\" would be written outside the cache folder"), fixed = TRUE)
    expect_identical(list.files(dirname(dirname(cache)), recursive = TRUE, all.files = TRUE),
                     character())
    expect_false(file.exists(file.path(dirname(zip), "evil.txt")))
    expect_identical(vlm$getConfig()[-20], before[-20])
  }
})

test_that("a link stored in a bundle is written as a plain file", {
  skip_without_zip()
  skip_on_os("windows")
  cache <- local_params_cache()
  stage <- tempfile("linked-")
  dir.create(file.path(stage, "smok"), recursive = TRUE)
  for (f in smok_files) file.copy(file.path(fixture_folder(), f), file.path(stage, f))
  file.symlink(tempdir(), file.path(stage, "escape"))
  zip <- tempfile(fileext = ".zip")
  old <- setwd(stage)
  utils::zip(zip, c(smok_files, "escape"), flags = "-q -y")
  setwd(old)

  load_params(new(VLMInterface), smok = zip)
  stored <- file.path(cache, unname(tools::md5sum(zip)), "escape")
  expect_true(file.exists(stored))
  expect_identical(Sys.readlink(stored), "")
})

test_that("a bundle missing a table is refused naming the file", {
  skip_without_zip()
  cases <- list(
    list(files = smok_files[-2], args = list(), missing = "smok/cessation.csv"),
    list(files = smok_files[-1], args = list(), missing = "smok/initiation.csv"),
    list(files = all_files, args = list(mort_type = "ocm"), missing = "mort/ocm.csv")
  )
  for (case in cases) {
    cache <- local_params_cache()
    zip <- make_bundle(case$files)
    kind <- if (startsWith(case$missing, "smok")) "smok" else "mort"
    args <- c(list(new(VLMInterface)), setNames(list(zip), kind), case$args)
    expect_error(do.call(load_params, args),
                 paste("Parameter bundle", zip, "has no file", case$missing), fixed = TRUE)
    expect_false(dir.exists(cache))
  }
})

test_that("load_params checks its arguments", {
  local_params_cache()
  vlm <- new(VLMInterface)
  expect_error(load_params(list(), smok = "a.zip"), "vlm must be a VLMInterface object",
               fixed = TRUE)
  expect_error(load_params(vlm), "Give a smoking bundle (smok), a mortality bundle (mort)",
               fixed = TRUE)
  expect_error(load_params(vlm, smok = c("a", "b")), "smok must be NULL or the path or URL",
               fixed = TRUE)
  missing <- file.path(tempdir(), "no-such-bundle.zip")
  expect_error(load_params(vlm, mort = missing), paste("Parameter bundle not found:", missing),
               fixed = TRUE)
  not_zip <- tempfile(fileext = ".zip")
  writeLines("plain text", not_zip)
  expect_error(load_params(vlm, smok = not_zip), "is not a readable zip file", fixed = TRUE)
  expect_error(load_params(vlm, mort = not_zip, mort_type = "xyz"), "'arg' should be one of")
})

test_that("vlm_clear_params_cache deletes the cache folder", {
  skip_without_zip()
  cache <- local_params_cache()
  load_params(new(VLMInterface), smok = make_bundle(smok_files))
  expect_true(dir.exists(cache))
  expect_identical(vlm_clear_params_cache(), cache)
  expect_false(dir.exists(cache))
  expect_identical(vlm_clear_params_cache(), cache)
})
