# Cache folders that are checked before they are reused: every file written
# into one is recorded with its checksum, and the folder is trusted only while
# each recorded file is still a regular file with that checksum, reached
# through folders that are no links. A folder is put in place whole (staged
# beside it, then renamed), and one that is already there is mended file by
# file, each file renamed over the old one, so that another session reading
# the folder meanwhile never finds a table missing or cut.

.vlm_files_record <- ".velmora-files"

# The absolute form of a folder, without resolving links: a relative one
# (R_USER_CACHE_DIR may be) is taken from R's working folder now, so that the
# paths an engine is given stay right wherever R goes later.
.vlm_absolute_dir <- function(path) {
  path <- path.expand(path)
  if (grepl("^(/|[A-Za-z]:[/\\\\]|\\\\\\\\)", path)) path else file.path(getwd(), path)
}

# Records the checksum of every file under `dir` (a folder just written).
.vlm_record_files <- function(dir) {
  files <- setdiff(list.files(dir, recursive = TRUE, all.files = TRUE), .vlm_files_record)
  sums <- unname(tools::md5sum(file.path(dir, files)))
  # Names are encoded, so that no name can break its line.
  writeLines(paste(sums, utils::URLencode(files, reserved = TRUE)),
             file.path(dir, .vlm_files_record), useBytes = TRUE)
}

# The files a folder's record names, as c(name = checksum); NULL when the
# record is missing, not a regular file or not one we wrote.
.vlm_recorded_files <- function(dir) {
  record <- file.path(dir, .vlm_files_record)
  if (path_kinds(record, FALSE) != "file") return(NULL)
  lines <- readLines(record, warn = FALSE)
  well_formed <- grepl("^[0-9a-f]{32} [^ ]+$", lines)
  if (length(lines) == 0L || !all(well_formed)) return(NULL)
  names <- vapply(substring(lines, 34L), utils::URLdecode, "", USE.NAMES = FALSE)
  parts <- strsplit(names, "/", fixed = TRUE)
  unsafe <- vapply(parts, function(p) any(p %in% c("", ".", "..")), logical(1))
  if (any(unsafe) || anyDuplicated(names)) return(NULL)
  sums <- substr(lines, 1L, 32L)
  names(sums) <- names
  sums
}

# The folders inside a folder on the way to each of `files` (relative names),
# as relative names.
.vlm_inner_folders <- function(files) {
  parts <- strsplit(files, "/", fixed = TRUE)
  unique(unlist(lapply(parts, function(p) {
    if (length(p) < 2L) return(character())
    vapply(seq_len(length(p) - 1L), function(k) paste(p[seq_len(k)], collapse = "/"), "")
  }), use.names = FALSE))
}

# Why the folder `dir` cannot be reused, or NULL when every file its record
# names is in place as it was written.
.vlm_folder_problem <- function(dir) {
  if (path_kinds(dir, FALSE) != "directory") return("it is not a folder")
  files <- .vlm_recorded_files(dir)
  if (is.null(files)) return("it has no readable record of its files")
  inner <- .vlm_inner_folders(names(files))
  kinds <- path_kinds(file.path(dir, inner), FALSE)
  if (any(kinds != "directory")) return(paste(inner[kinds != "directory"][1], "is not a folder"))
  paths <- file.path(dir, names(files))
  kinds <- path_kinds(paths, FALSE)
  if (any(kinds != "file")) {
    bad <- which(kinds != "file")[1]
    return(paste(names(files)[bad], switch(kinds[bad], missing = "is missing", link = "is a link",
                                           "is not a regular file")))
  }
  changed <- unname(tools::md5sum(paths)) != files
  if (any(changed)) return(paste(names(files)[changed][1], "has changed since it was written"))
  NULL
}

# TRUE when the cache folder `dir` can be reused; FALSE when it is missing, or
# (with a note saying why) when it no longer holds what was written into it.
.vlm_reusable_folder <- function(dir, what) {
  if (path_kinds(dir, FALSE) == "missing") return(FALSE)
  problem <- .vlm_folder_problem(dir)
  if (is.null(problem)) return(TRUE)
  message("The cached ", what, " in ", dir, " does not hold what was written into it (",
          problem, "); writing it again")
  FALSE
}

# Puts the folder `staging` (written and recorded by .vlm_record_files, in the
# same parent folder) in place at `target`. Another session may create
# `target` first: that is no failure, the folder is then mended as needed.
# Files of `target` that equal the staged ones are left alone.
.vlm_install_folder <- function(staging, target) {
  if (path_kinds(target, FALSE) == "missing" &&
      suppressWarnings(file.rename(staging, target))) {
    return(invisible(target))
  }
  staged <- .vlm_recorded_files(staging)
  folders <- c(target, file.path(target, .vlm_inner_folders(names(staged))))
  if (any(!(path_kinds(folders, FALSE) %in% c("directory", "missing")))) {
    # A link or a file where a folder belongs: the whole folder is replaced,
    # the old one (a link is moved, never followed) set aside and deleted.
    aside <- tempfile(".replaced-", tmpdir = dirname(target))
    if (!suppressWarnings(file.rename(target, aside)) ||
        !suppressWarnings(file.rename(staging, target))) {
      stop("Could not replace the cache folder ", target, call. = FALSE)
    }
    unlink(aside, recursive = TRUE)
    return(invisible(target))
  }
  paths <- file.path(target, names(staged))
  kinds <- path_kinds(paths, FALSE)
  same <- kinds == "file"
  same[same] <- unname(tools::md5sum(paths[same])) == staged[same]
  for (k in which(!same)) {
    if (kinds[k] %in% c("directory", "other")) unlink(paths[k], recursive = TRUE)
    dir.create(dirname(paths[k]), recursive = TRUE, showWarnings = FALSE)
    if (!suppressWarnings(file.rename(file.path(staging, names(staged)[k]), paths[k]))) {
      stop("Could not write ", paths[k], call. = FALSE)
    }
  }
  # The record comes last: it names only files that are in place.
  if (!suppressWarnings(file.rename(file.path(staging, .vlm_files_record),
                                    file.path(target, .vlm_files_record)))) {
    stop("Could not write ", file.path(target, .vlm_files_record), call. = FALSE)
  }
  .vlm_prune_folder(target, c(names(staged), .vlm_files_record))
  invisible(target)
}

# Deletes what `dir` holds beyond the files named in `keep` (relative names);
# links are deleted as links, never followed.
.vlm_prune_folder <- function(dir, keep, prefix = "") {
  for (name in list.files(dir, all.files = TRUE, no.. = TRUE)) {
    path <- file.path(dir, name)
    relative <- paste0(prefix, name)
    if (path_kinds(path, FALSE) == "directory") {
      .vlm_prune_folder(path, keep, paste0(relative, "/"))
    } else if (!(relative %in% keep)) {
      file.remove(path)
    }
  }
}
