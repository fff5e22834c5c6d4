# Helpers for the parameter-bundle tests: a private cache folder and zip
# bundles built from the fixture tables.

# Points tools::R_user_dir (and so the package cache) at a fresh temporary
# folder until the calling test ends; returns the package cache folder.
local_params_cache <- function(env = parent.frame()) {
  old <- Sys.getenv("R_USER_CACHE_DIR", unset = NA)
  base <- tempfile("vlm-cache-")
  dir.create(base)
  Sys.setenv(R_USER_CACHE_DIR = base)
  restore <- bquote({
    if (is.na(.(old))) Sys.unsetenv("R_USER_CACHE_DIR") else Sys.setenv(R_USER_CACHE_DIR = .(old))
    unlink(.(base), recursive = TRUE)
  })
  do.call(on.exit, list(restore, TRUE, FALSE), envir = env)
  file.path(base, "R", "Velmora")
}

skip_without_zip <- function() {
  skip_if(!nzchar(Sys.which(Sys.getenv("R_ZIPCMD", "zip"))), "no zip program")
}

# A zip file holding `files` (paths in the fixture layout) copied from the
# fixture folder `from`, under `prefix` inside the zip. `extra` names further
# entries (created with a line of text), `rename` maps file names in the fixture
# to names in the zip.
make_bundle <- function(files, prefix = "", from = fixture_folder("tiny"), extra = character(),
                        rename = character()) {
  stage <- tempfile("bundle-")
  targets <- ifelse(files %in% names(rename), rename[files], files)
  entries <- c(paste0(prefix, targets), extra)
  for (k in seq_along(entries)) {
    dest <- file.path(stage, entries[k])
    dir.create(dirname(dest), recursive = TRUE, showWarnings = FALSE)
    if (k <= length(files)) file.copy(file.path(from, files[k]), dest) else writeLines("x", dest)
  }
  zipfile <- tempfile("bundle-", fileext = ".zip")
  old <- setwd(stage)
  on.exit(setwd(old))
  utils::zip(zipfile, entries, flags = "-q")
  zipfile
}

# Renames a zip entry in place by rewriting its name bytes (same length) in the
# local header and the central directory; the way to get names such as
# "../x" that zip programs refuse to store.
rename_zip_entry <- function(zipfile, from, to) {
  stopifnot(nchar(from, "bytes") == nchar(to, "bytes"))
  bytes <- readBin(zipfile, "raw", file.info(zipfile)$size)
  pattern <- charToRaw(from)
  n <- length(pattern)
  hits <- which(vapply(seq_len(length(bytes) - n + 1L),
                       function(i) identical(bytes[i:(i + n - 1L)], pattern), logical(1)))
  stopifnot(length(hits) == 2L)
  for (i in hits) bytes[i:(i + n - 1L)] <- charToRaw(to)
  writeBin(bytes, zipfile)
  zipfile
}

smok_files <- c("smok/initiation.csv", "smok/cessation.csv", "smok/cpd.csv")
all_files <- c(smok_files, "mort/acm.csv")

# The absolute path the engine will read for one of its table file names.
engine_path <- function(vlm, filename) {
  normalizePath(file.path(vlm$input_data_folder, filename), mustWork = TRUE)
}
