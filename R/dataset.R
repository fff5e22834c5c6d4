# Results larger than memory: a run's histories as a folder of Parquet files
# (a dataset), one file per engine run of a chunk, written where the chunk ran,
# and a manifest (manifest.json: settings, seed, segments, table checksums, the
# files and their row counts) written last, under a temporary name and then
# renamed. A folder without manifest.json is therefore an unfinished dataset,
# whatever files it holds.
#
# Any run that produces the history columns of consecutive segments writes a
# dataset in three steps: .vlm_dataset_begin() on the caller before anything
# runs, .vlm_dataset_write_part() where each part of the run was simulated, and
# .vlm_dataset_finish() on the caller with the entries the parts returned.
# vlm_open_dataset() reads a finished dataset back.
#
# The files hold plain Parquet types only (INT32 and UTF-8 strings, no missing
# values), without R's or Arrow's own metadata, so that any reader opens them.

.vlm_manifest_file <- "manifest.json"
.vlm_dataset_format <- "velmora-dataset"
.vlm_dataset_version <- 1L

# What a dataset folder may hold besides the manifest: parts, and the
# temporary files of writers that did not finish (see .vlm_temporary_name).
.vlm_dataset_part_pattern <- "[a-z_]+-[0-9]{10}-[0-9]{10}[.]parquet"
.vlm_dataset_entry_pattern <- sprintf("^(%s|[.](%s|manifest[.]json)[.][^/]+[.]tmp)$",
                                      .vlm_dataset_part_pattern, .vlm_dataset_part_pattern)

.vlm_check_dataset_argument <- function(dataset) {
  if (!is.null(dataset) && (!is.character(dataset) || length(dataset) != 1L ||
                              is.na(dataset) || !nzchar(dataset))) {
    stop("dataset must be the path of a folder (one string), or NULL", call. = FALSE)
  }
}

# The dataset folder, made ready for a new dataset and returned as an absolute
# path: created when missing, cleared of what a run that did not finish left.
# A finished dataset, or a folder that holds anything else, is refused.
.vlm_dataset_begin <- function(path) {
  if (file.exists(path) && !dir.exists(path)) {
    stop(sprintf("dataset %s is a file, not a folder", path), call. = FALSE)
  }
  dir.create(path, recursive = TRUE, showWarnings = FALSE)
  if (!dir.exists(path)) {
    stop(sprintf("The dataset folder %s cannot be created", path), call. = FALSE)
  }
  folder <- normalizePath(path, winslash = "/", mustWork = TRUE)
  if (file.exists(file.path(folder, .vlm_manifest_file))) {
    stop(sprintf("%s already holds a finished dataset: remove it or give another folder",
                 folder), call. = FALSE)
  }
  entries <- list.files(folder, all.files = TRUE, no.. = TRUE)
  foreign <- entries[!grepl(.vlm_dataset_entry_pattern, entries)]
  if (length(foreign) > 0L) {
    stop(sprintf("The dataset folder %s holds other files (%s): give an empty or new folder",
                 folder, paste(utils::head(foreign, 3L), collapse = ", ")), call. = FALSE)
  }
  unlink(file.path(folder, entries))
  folder
}

# A name in `folder` for writing `name` under until it is complete: hidden,
# and unique to this process on this machine.
.vlm_temporary_name <- function(folder, name) {
  file.path(folder, sprintf(".%s.%s-%d.tmp", name, Sys.info()[["nodename"]], Sys.getpid()))
}

# Writes the named list of equally long `columns` (integer or character) of
# segments `first_segment` to `last_segment` of the run (from row `first_row`)
# as the part of `table` they make. Returns the part's entry for the manifest.
.vlm_dataset_write_part <- function(folder, table, columns, first_segment, last_segment,
                                    first_row) {
  name <- sprintf("%s-%010.0f-%010.0f.parquet", table, first_segment, last_segment)
  rows <- length(columns[[1]])
  temporary <- .vlm_temporary_name(folder, name)
  on.exit(unlink(temporary))
  nanoparquet::write_parquet(.vlm_frame(columns, rows), temporary,
                             options = nanoparquet::parquet_options(write_arrow_metadata = FALSE))
  path <- file.path(folder, name)
  if (!file.rename(temporary, path)) {
    stop(sprintf("The dataset part %s cannot be written in %s", name, folder), call. = FALSE)
  }
  list(table = table, file = name, first_segment = first_segment, last_segment = last_segment,
       first_row = first_row, rows = rows, bytes = file.size(path))
}

# Writes the manifest of a dataset whose parts are all written: `description`
# (persons, segments, settings, seed, table checksums, columns) and the parts'
# entries. Every part must be there as its writer left it, seen from here.
.vlm_dataset_finish <- function(folder, description, parts) {
  paths <- file.path(folder, vapply(parts, `[[`, "", "file"))
  sizes <- file.size(paths)
  expected <- vapply(parts, `[[`, 0, "bytes")
  missing <- which(is.na(sizes) | sizes != expected)
  if (length(missing) > 0L) {
    stop(sprintf(paste0("The dataset part %s, written by a worker, is not in %s as this R ",
                        "session sees it: the dataset folder must be on a file system the ",
                        "workers and the caller share"), basename(paths[missing[1]]), folder),
         call. = FALSE)
  }
  tables <- vapply(parts, `[[`, "", "table")
  files <- lapply(split(parts, factor(tables, unique(tables))), function(entries) {
    lapply(entries, function(entry) entry[names(entry) != "table"])
  })
  manifest <- c(list(format = .vlm_dataset_format, version = .vlm_dataset_version,
                     created = format(Sys.time(), "%Y-%m-%dT%H:%M:%S%z")),
                description, list(files = files))
  text <- jsonlite::toJSON(manifest, auto_unbox = TRUE, pretty = TRUE, digits = NA,
                           na = "null", null = "null")
  temporary <- .vlm_temporary_name(folder, .vlm_manifest_file)
  on.exit(unlink(temporary))
  writeLines(text, temporary, useBytes = TRUE)
  if (!file.rename(temporary, file.path(folder, .vlm_manifest_file))) {
    stop(sprintf("The manifest of the dataset in %s cannot be written", folder), call. = FALSE)
  }
  .vlm_dataset_handle(folder, .vlm_read_manifest(folder))
}

# What the caller of a dataset run gets back: where the dataset is and what it holds.
.vlm_dataset_handle <- function(folder, manifest) {
  histories <- manifest$files$histories
  structure(list(path = folder, persons = manifest$persons, segments = manifest$segments,
                 columns = manifest$columns$name,
                 files = data.frame(file = histories$file, rows = histories$rows,
                                    bytes = histories$bytes)),
            class = "vlm_dataset")
}

print.vlm_dataset <- function(x, ...) {
  files <- nrow(x$files)
  cat(sprintf("Velmora dataset in %s\n%.0f persons in %.0f segments, %d %s, %.0f bytes\n",
              x$path, x$persons, x$segments, files, if (files == 1L) "file" else "files",
              sum(x$files$bytes)))
  cat("Columns:", paste(x$columns, collapse = ", "), "\n")
  invisible(x)
}

.vlm_read_manifest <- function(folder) {
  path <- file.path(folder, .vlm_manifest_file)
  if (!file.exists(path)) {
    stop(sprintf(paste0("%s holds no finished dataset: it has no %s, which a dataset run ",
                        "writes last (the run did not finish, or this is not a dataset)"),
                 folder, .vlm_manifest_file), call. = FALSE)
  }
  manifest <- tryCatch(jsonlite::fromJSON(path, simplifyVector = TRUE), error = function(e) {
    stop(sprintf("The %s of %s cannot be read: %s", .vlm_manifest_file, folder,
                 conditionMessage(e)), call. = FALSE)
  })
  if (!identical(manifest$format, .vlm_dataset_format) ||
      !identical(as.integer(manifest$version), .vlm_dataset_version)) {
    stop(sprintf("%s is not a dataset this version of Velmora reads (format %s, version %s)",
                 folder, format(manifest$format), format(manifest$version)), call. = FALSE)
  }
  manifest
}

vlm_open_dataset <- function(path, columns = NULL, segments = NULL) {
  if (inherits(path, "vlm_dataset")) path <- path$path
  if (!is.character(path) || length(path) != 1L || is.na(path)) {
    stop("path must be the folder of a dataset (one string)", call. = FALSE)
  }
  manifest <- .vlm_read_manifest(path)
  available <- manifest$columns$name
  if (is.null(columns)) columns <- available
  if (!is.character(columns) || anyNA(columns) || !all(columns %in% available) ||
      anyDuplicated(columns)) {
    stop("columns must be names of the dataset's columns, each once: ",
         paste(available, collapse = ", "), call. = FALSE)
  }
  S <- manifest$segments
  if (!is.null(segments) && (!is.numeric(segments) || anyNA(segments) ||
                               any(segments != round(segments) | segments < 1 | segments > S))) {
    stop(sprintf("segments must be whole numbers from 1 to %.0f, the dataset's segments", S),
         call. = FALSE)
  }
  parts <- manifest$files$histories
  pieces <- lapply(seq_len(nrow(parts)), function(i) {
    part <- parts[i, ]
    rows <- .vlm_part_rows(part, manifest$persons, S, segments)
    if (!is.null(rows) && length(rows) == 0L) return(NULL)
    values <- .vlm_read_part(path, part, columns)
    if (is.null(rows)) values else lapply(values, `[`, rows)
  })
  pieces <- Filter(Negate(is.null), pieces)
  # Segments that hold no persons: no rows, and the columns' types all the same.
  if (length(pieces) == 0L) {
    pieces <- list(lapply(.vlm_read_part(path, parts[1, ], columns), `[`, integer()))
  }
  values <- lapply(structure(columns, names = columns), function(name) {
    unlist(lapply(pieces, `[[`, name), use.names = FALSE)
  })
  .vlm_frame(values, length(values[[1]]))
}

# The rows of a part (within the part, from 1) that belong to `segments` of
# the run of n persons in S segments, or NULL for all of them.
.vlm_part_rows <- function(part, n, S, segments) {
  if (is.null(segments)) return(NULL)
  within <- sort(unique(segments[segments >= part$first_segment &
                                   segments <= part$last_segment]))
  spans <- segment_spans(n, S, part$first_segment, part$last_segment - part$first_segment + 1)
  starts <- spans$offset - spans$offset[1]
  picked <- within - part$first_segment + 1
  as.integer(unlist(Map(function(o, k) o + seq_len(k), starts[picked], spans$count[picked])))
}

# The columns of one part, checked against the manifest's row count.
.vlm_read_part <- function(folder, part, columns) {
  path <- file.path(folder, part$file)
  if (!file.exists(path)) {
    stop(sprintf("The dataset in %s has lost its part %s", folder, part$file), call. = FALSE)
  }
  values <- nanoparquet::read_parquet(path, col_select = columns,
                                      options = nanoparquet::parquet_options(class = "data.frame"))
  if (nrow(values) != part$rows) {
    stop(sprintf("The dataset part %s holds %d rows where the manifest lists %.0f",
                 part$file, nrow(values), part$rows), call. = FALSE)
  }
  as.list(values)
}

# What the manifest says of a run of `vlm` over `n` persons in `S` segments
# whose histories keep the person columns `varying`. Its settings are the
# configuration list that repeats the run on one machine (with the same
# cpd_format).
.vlm_dataset_description <- function(vlm, n, S, checksums, varying) {
  settings <- .vlm_worker_config(vlm)
  settings$number_of_segments <- S
  ages <- c("smoking_initiation_age", "smoking_cessation_age", "age_at_death")
  texts <- if (vlm$cpd_format == "none") character() else "cigarettes_per_day"
  list(persons = n, segments = S, rng_strategy = vlm$rng_strategy,
       seed = vlm$get_current_seeds(), cpd_format = vlm$cpd_format, settings = settings,
       table_checksums = as.list(checksums),
       columns = data.frame(name = c(varying, ages, texts),
                            type = rep(c("int32", "string"),
                                       c(length(varying) + 3L, length(texts)))))
}
