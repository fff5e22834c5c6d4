# Parameter bundles: zip files of smoking or mortality tables, fetched from a
# path or URL, unpacked once into the per-user cache (and reused only while
# they hold what was extracted) and wired into an engine object together with a
# record of where they came from.

.vlm_smok_files <- c("smok/initiation.csv", "smok/cessation.csv", "smok/cpd.csv")

load_params <- function(vlm, smok = NULL, mort = NULL, mort_type = c("acm", "ocm"),
                        refresh = FALSE) {
  .vlm_check_engine(vlm)
  .vlm_check_source(smok, "smok")
  .vlm_check_source(mort, "mort")
  if (is.null(smok) && is.null(mort)) {
    stop("Give a smoking bundle (smok), a mortality bundle (mort) or both", call. = FALSE)
  }
  mort_type <- match.arg(mort_type)
  if (!is.logical(refresh) || length(refresh) != 1L || is.na(refresh)) {
    stop("refresh must be TRUE or FALSE", call. = FALSE)
  }

  # Both bundles are fetched before the engine changes, so a refused bundle
  # leaves the engine as it was.
  mort_file <- paste0("mort/", mort_type, ".csv")
  smok_bundle <- if (!is.null(smok)) .vlm_fetch_bundle(smok, .vlm_smok_files, refresh)
  mort_bundle <- if (!is.null(mort)) .vlm_fetch_bundle(mort, mort_file, refresh)

  kept <- function(filename) {
    .vlm_absolute_path(file.path(vlm$input_data_folder, filename))
  }
  paths <- c(
    initiation = if (is.null(smok_bundle)) kept(vlm$initiation_filename)
                 else file.path(smok_bundle$dir, .vlm_smok_files[1]),
    cessation = if (is.null(smok_bundle)) kept(vlm$cessation_filename)
                else file.path(smok_bundle$dir, .vlm_smok_files[2]),
    mortality = if (is.null(mort_bundle)) kept(vlm$mortality_filename)
                else file.path(mort_bundle$dir, mort_file),
    cpd = if (is.null(smok_bundle)) kept(vlm$cpd_filename)
          else file.path(smok_bundle$dir, .vlm_smok_files[3])
  )
  layout <- .vlm_common_root(paths)

  vlm$input_data_folder <- layout$root
  vlm$initiation_filename <- layout$files[["initiation"]]
  vlm$cessation_filename <- layout$files[["cessation"]]
  vlm$mortality_filename <- layout$files[["mortality"]]
  vlm$cpd_filename <- layout$files[["cpd"]]
  if (!is.null(smok_bundle)) vlm$smok_params_source <- smok_bundle$source
  if (!is.null(mort_bundle)) {
    vlm$mort_params_source <- mort_bundle$source
    vlm$mort_params_type <- mort_type
  }
  invisible(vlm)
}

.vlm_check_source <- function(x, name) {
  if (!is.null(x) && (!is.character(x) || length(x) != 1L || is.na(x) || !nzchar(x))) {
    stop(name, " must be NULL or the path or URL of a zip file", call. = FALSE)
  }
}

.vlm_is_url <- function(x) grepl("^[A-Za-z][A-Za-z0-9+.-]*://", x)

# md5 of a text, for naming the record of a downloaded URL.
.vlm_text_md5 <- function(x) {
  f <- tempfile()
  on.exit(unlink(f))
  writeBin(charToRaw(enc2utf8(x)), f)
  unname(tools::md5sum(f))
}

# Returns list(source = provenance text, dir = folder holding the bundle's
# smok/ and mort/ folders). A URL already fetched is not downloaded again, and a
# bundle already unpacked is not extracted again, unless refresh is TRUE.
.vlm_fetch_bundle <- function(source, files, refresh) {
  cache <- vlm_params_cache_dir()
  if (!.vlm_is_url(source)) {
    # Only a regular file is read: a device or a pipe would never end.
    kind <- path_kinds(path.expand(source), TRUE)
    if (kind %in% c("missing", "directory")) {
      stop("Parameter bundle not found: ", source, call. = FALSE)
    }
    if (kind != "file") {
      stop("Parameter bundle ", source, " is not a regular file", call. = FALSE)
    }
    checksum <- unname(tools::md5sum(source))
    dir <- .vlm_unpack_bundle(source, checksum, source, files, refresh)
    return(list(source = normalizePath(source, winslash = "/"), dir = dir))
  }

  record <- file.path(cache, "urls", paste0(.vlm_text_md5(source), ".dcf"))
  if (!refresh && path_kinds(record, FALSE) == "file") {
    checksum <- read.dcf(record, fields = "Checksum")[1, 1]
    if (!is.na(checksum) && grepl("^[0-9a-f]{32}$", checksum)) {
      if (.vlm_reusable_folder(file.path(cache, checksum), "parameter bundle")) {
        dir <- .vlm_unpack_bundle(NULL, checksum, source, files, refresh = FALSE)
        return(list(source = source, dir = dir))
      }
      # Judged (and noted) once: what is downloaded now is extracted again.
      refresh <- TRUE
    }
  }
  zip <- tempfile(fileext = ".zip")
  on.exit(unlink(zip))
  status <- tryCatch(
    suppressWarnings(utils::download.file(source, zip, mode = "wb", quiet = TRUE)),
    error = function(e) conditionMessage(e)
  )
  if (!identical(status, 0L) && !identical(status, 0)) {
    stop("Could not download parameter bundle ", source,
         if (is.character(status)) paste0(": ", status), call. = FALSE)
  }
  checksum <- unname(tools::md5sum(zip))
  dir <- .vlm_unpack_bundle(zip, checksum, source, files, refresh)
  dir.create(dirname(record), recursive = TRUE, showWarnings = FALSE)
  write.dcf(data.frame(Source = source, Checksum = checksum), record)
  list(source = source, dir = dir)
}

# Unpacks `zip` into <cache>/<checksum> unless that folder already holds what
# was extracted (and refresh is FALSE), and returns the folder inside it that
# holds `files`; `zip` NULL means the folder is known to be intact. Entries are
# checked from the listing before anything is written: a bundle is data only,
# and nothing in it may land outside its own folder.
.vlm_unpack_bundle <- function(zip, checksum, source, files, refresh) {
  cache <- vlm_params_cache_dir()
  target <- file.path(cache, checksum)
  if (is.null(zip) || (!refresh && .vlm_reusable_folder(target, "parameter bundle"))) {
    names <- names(.vlm_recorded_files(target))
    return(.vlm_join_prefix(target, .vlm_bundle_prefix(names, files, source)))
  }

  listing <- tryCatch(utils::unzip(zip, list = TRUE), error = function(e) NULL)
  if (is.null(listing)) {
    stop("Parameter bundle ", source, " is not a readable zip file", call. = FALSE)
  }
  .vlm_check_entries(listing$Name, source)
  prefix <- .vlm_bundle_prefix(listing$Name, files, source)

  dir.create(cache, recursive = TRUE, showWarnings = FALSE)
  staging <- tempfile(".unpacking-", tmpdir = cache)
  on.exit(unlink(staging, recursive = TRUE), add = TRUE)
  withCallingHandlers(
    utils::unzip(zip, exdir = staging, unzip = "internal"),
    warning = function(w) {
      stop("Could not extract parameter bundle ", source, ": ", conditionMessage(w),
           call. = FALSE)
    }
  )
  .vlm_check_extracted(staging, source)
  write.dcf(data.frame(Source = source, Checksum = checksum,
                       Extracted = format(Sys.time(), "%Y-%m-%d %H:%M:%S")),
            file.path(staging, ".velmora-bundle"))
  .vlm_record_files(staging)
  .vlm_install_folder(staging, target)
  .vlm_join_prefix(target, prefix)
}

.vlm_join_prefix <- function(dir, prefix) {
  if (nzchar(prefix)) file.path(dir, sub("/$", "", prefix)) else dir
}

# Refuses absolute names, drive letters, ".." components and colons (Windows
# alternate streams), with "\" read as a separator too.
.vlm_check_entries <- function(names, source) {
  n <- gsub("\\", "/", names, fixed = TRUE)
  parts <- strsplit(n, "/", fixed = TRUE)
  unsafe <- startsWith(n, "/") | grepl(":", n, fixed = TRUE) |
    vapply(parts, function(p) any(p == ".."), logical(1))
  if (any(unsafe)) {
    stop("Parameter bundle ", source, " is refused: entry \"", names[unsafe][1],
         "\" would be written outside the cache folder", call. = FALSE)
  }
}

# The extractor writes links as plain files; anything else that resolves
# outside the folder is refused after the fact.
.vlm_check_extracted <- function(dir, source) {
  all <- list.files(dir, recursive = TRUE, all.files = TRUE, full.names = TRUE,
                    include.dirs = TRUE)
  root <- normalizePath(dir, winslash = "/")
  real <- normalizePath(all, winslash = "/", mustWork = FALSE)
  outside <- nzchar(Sys.readlink(all)) | !startsWith(real, paste0(root, "/"))
  if (any(outside)) {
    stop("Parameter bundle ", source, " is refused: entry \"",
         substring(all[outside][1], nchar(dir) + 2L),
         "\" would be written outside the cache folder", call. = FALSE)
  }
}

# The bundle's tables may sit at the top of the zip or under one folder
# (zipping a folder does that); the shortest prefix holding the first file wins
# and must hold the others too.
.vlm_bundle_prefix <- function(names, files, source) {
  n <- sub("^(\\./)+", "", gsub("\\", "/", names, fixed = TRUE))
  first <- files[1]
  hits <- n[n == first | endsWith(n, paste0("/", first))]
  if (length(hits) == 0L) .vlm_missing_file(source, first)
  prefixes <- substr(hits, 1L, nchar(hits) - nchar(first))
  prefix <- prefixes[which.min(nchar(prefixes))]
  for (f in files[-1]) {
    if (!(paste0(prefix, f) %in% n)) .vlm_missing_file(source, f)
  }
  prefix
}

.vlm_missing_file <- function(source, file) {
  stop("Parameter bundle ", source, " has no file ", file, call. = FALSE)
}

# Absolute form of a table path that may not exist (yet).
.vlm_absolute_path <- function(path) {
  p <- normalizePath(path, winslash = "/", mustWork = FALSE)
  if (!grepl("^(/|[A-Za-z]:/)", p)) p <- file.path(getwd(), p)
  parts <- strsplit(p, "/", fixed = TRUE)[[1]]
  parts <- c(parts[1], parts[-1][!(parts[-1] %in% c("", "."))])
  paste(parts, collapse = "/")
}

# The engine reads every table as input_data_folder + "/" + file name. Tables
# from different places get their deepest common folder as input_data_folder
# and paths relative to it as file names, so nothing needs "..".
.vlm_common_root <- function(paths) {
  parts <- strsplit(paths, "/", fixed = TRUE)
  folders <- lapply(parts, function(p) p[-length(p)])
  depth <- min(lengths(folders))
  common <- 0L
  for (k in seq_len(depth)) {
    if (length(unique(vapply(folders, `[`, "", k))) != 1L) break
    common <- k
  }
  if (common == 0L) {
    stop("The tables have no common folder (different drives?): ",
         paste(paths, collapse = ", "), call. = FALSE)
  }
  root <- paste(folders[[1]][seq_len(common)], collapse = "/")
  if (!nzchar(root)) root <- "/"
  files <- vapply(parts, function(p) paste(p[-seq_len(common)], collapse = "/"), "")
  names(files) <- names(paths)
  list(root = root, files = files)
}
