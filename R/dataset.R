# Results larger than memory: a run's histories as a folder of Parquet files
# (a dataset), one file per chunk of segments for each of its tables
# ("histories", and "cpd_runs" when cigarettes per day are kept as runs),
# written where the chunk ran, and a manifest (manifest.json: settings, seed,
# segments, table checksums, the files and their row counts) written last,
# under a temporary name and then renamed. A folder without manifest.json is
# therefore an unfinished dataset, whatever files it holds.
#
# Any run that produces the history columns of consecutive segments writes a
# dataset in three steps: .vlm_dataset_begin() on the caller before anything
# runs, .vlm_dataset_write_chunk() where each part of the run was simulated,
# and .vlm_dataset_finish() on the caller with the entries the parts
# returned; .vlm_dataset_abandon() clears up after a run that stopped.
# vlm_open_dataset() reads a finished dataset back.
#
# One run at a time writes into a folder: it holds a lock (a folder made
# atomically, naming its owner) from begin to finish, and its parts are
# written into a staging folder of its own and moved into place only when
# every part is there. A second run is refused while the first holds the lock;
# a run that was killed leaves a lock whose owner is gone, which the next run
# on that machine takes over. A worker of a run that was interrupted finds
# its staging folder gone and writes nothing into the dataset.
#
# The files hold plain Parquet types only (INT32, DOUBLE, BOOLEAN and UTF-8
# strings), without R's or Arrow's own metadata, so that any reader opens them.

.vlm_manifest_file <- "manifest.json"
.vlm_dataset_format <- "velmora-dataset"
.vlm_dataset_version <- 1L
.vlm_dataset_lock <- ".velmora-lock"

# Persons of a chunk of a dataset run, at most: a worker (or the one machine)
# holds one chunk's histories at a time.
.vlm_dataset_chunk <- 2^22

# What a dataset folder may hold besides the manifest and the lock: parts,
# the staging folders and the manifests of writers that did not finish.
.vlm_dataset_entry_pattern <- paste0("^([a-z_]+-[0-9]{10}-[0-9]{10}[.]parquet",
                                     "|[.]staging-[0-9a-z-]+|[.]manifest[.]json[.][^/]+[.]tmp)$")

.vlm_check_dataset_argument <- function(dataset) {
  if (!is.null(dataset) && (!is.character(dataset) || length(dataset) != 1L ||
                              is.na(dataset) || !nzchar(dataset))) {
    stop("dataset must be the path of a folder (one string), or NULL", call. = FALSE)
  }
}

# ---- Writing ----

# The dataset folder made ready for a new dataset: created when missing,
# locked for this run, cleared of what a run that did not finish left, with a
# staging folder for the parts. Returns an environment: `folder` (absolute),
# `staging`, `token` (the run's own). A finished dataset, a folder that holds
# anything else, or a folder another run is writing is refused.
.vlm_dataset_begin <- function(path) {
  if (file.exists(path) && !dir.exists(path)) {
    stop(sprintf("dataset %s is a file, not a folder", path), call. = FALSE)
  }
  dir.create(path, recursive = TRUE, showWarnings = FALSE)
  if (!dir.exists(path)) {
    stop(sprintf("The dataset folder %s cannot be created", path), call. = FALSE)
  }
  writing <- new.env(parent = emptyenv())
  writing$folder <- normalizePath(path, winslash = "/", mustWork = TRUE)
  writing$token <- .vlm_writer_token()
  .vlm_dataset_take_lock(writing)
  tryCatch({
    folder <- writing$folder
    if (file.exists(file.path(folder, .vlm_manifest_file))) {
      stop(sprintf("%s already holds a finished dataset: remove it or give another folder",
                   folder), call. = FALSE)
    }
    entries <- setdiff(list.files(folder, all.files = TRUE, no.. = TRUE), .vlm_dataset_lock)
    foreign <- entries[!grepl(.vlm_dataset_entry_pattern, entries)]
    if (length(foreign) > 0L) {
      stop(sprintf("The dataset folder %s holds other files (%s): give an empty or new folder",
                   folder, paste(utils::head(foreign, 3L), collapse = ", ")), call. = FALSE)
    }
    unlink(file.path(folder, entries), recursive = TRUE)
    writing$staging <- file.path(folder, paste0(".staging-", writing$token))
    if (!dir.create(writing$staging)) {
      stop(sprintf("The dataset folder %s cannot be written", folder), call. = FALSE)
    }
  }, error = function(e) {
    .vlm_dataset_release(writing)
    stop(e)
  })
  writing
}

# A name no other writer has: this machine, this process, and a random part.
.vlm_writer_token <- function() {
  host <- gsub("[^0-9a-z]+", "-", tolower(Sys.info()[["nodename"]]))
  sprintf("%s-%d-%s", host, Sys.getpid(),
          paste(sample(c(0:9, letters), 12L, replace = TRUE), collapse = ""))
}

# Takes the folder's lock for `writing`, or refuses naming who holds it. A lock
# whose owner was a process of this machine that is gone is taken over.
.vlm_dataset_take_lock <- function(writing) {
  lock <- file.path(writing$folder, .vlm_dataset_lock)
  for (attempt in 1:2) {
    if (dir.create(lock, showWarnings = FALSE)) {
      owner <- c(host = Sys.info()[["nodename"]], pid = Sys.getpid(),
                 since = format(Sys.time(), "%Y-%m-%d %H:%M:%S"), token = writing$token)
      writeLines(paste(names(owner), owner, sep = "="), file.path(lock, "owner"))
      writing$lock <- lock
      return(invisible())
    }
    owner <- .vlm_lock_owner(lock)
    if (!.vlm_lock_owner_gone(owner)) break
    unlink(lock, recursive = TRUE)
  }
  who <- if (is.null(owner)) {
    "a run that is starting"
  } else {
    sprintf("process %s on %s, since %s", owner[["pid"]], owner[["host"]], owner[["since"]])
  }
  stop(sprintf(paste0("Another run is writing a dataset in %s (%s): wait for it to finish, ",
                      "or give another folder; if that run is gone, remove %s"),
               writing$folder, who, lock), call. = FALSE)
}

# The owner a lock names (host, pid, since, token), or NULL while it is being taken.
.vlm_lock_owner <- function(lock) {
  lines <- tryCatch(readLines(file.path(lock, "owner"), warn = FALSE),
                    error = function(e) NULL, warning = function(w) NULL)
  if (length(lines) == 0L) return(NULL)
  values <- sub("^[^=]*=", "", lines)
  names(values) <- sub("=.*$", "", lines)
  if (!all(c("host", "pid", "since", "token") %in% names(values))) return(NULL)
  values
}

.vlm_lock_owner_gone <- function(owner) {
  !is.null(owner) && identical(owner[["host"]], Sys.info()[["nodename"]]) &&
    !isTRUE(tools::pskill(as.integer(owner[["pid"]]), 0L))
}

# Gives up the lock if `writing` holds it.
.vlm_dataset_release <- function(writing) {
  if (is.null(writing$lock)) return(invisible())
  owner <- .vlm_lock_owner(writing$lock)
  if (!is.null(owner) && identical(owner[["token"]], writing$token)) {
    unlink(writing$lock, recursive = TRUE)
  }
  writing$lock <- NULL
  invisible()
}

# After a run that did not finish: its staging folder removed, the lock given up.
.vlm_dataset_abandon <- function(writing) {
  if (!isTRUE(writing$finished) && !is.null(writing$staging)) {
    unlink(writing$staging, recursive = TRUE)
  }
  .vlm_dataset_release(writing)
}

# Writes one chunk's tables into the `staging` folder: the histories (the
# `person` columns, then the history columns of `columns`) and, when
# `columns` holds them, the CPD runs, numbered by the rows of the whole run.
# The chunk is segments `first_segment` to `last_segment`, from row
# `first_row`. Returns the parts' entries for the manifest.
.vlm_dataset_write_chunk <- function(staging, person, columns, first_segment, last_segment,
                                     first_row) {
  histories <- c(as.list(person), columns[intersect(.vlm_history_columns, names(columns))])
  parts <- list(.vlm_dataset_write_part(staging, "histories", histories, first_segment,
                                        last_segment, first_row))
  runs <- columns$cpd_runs
  if (!is.null(runs)) {
    runs$person <- runs$person + as.integer(first_row - 1)
    parts[[2]] <- .vlm_dataset_write_part(staging, "cpd_runs", runs, first_segment,
                                          last_segment, first_row)
  }
  parts
}

# Writes the named list of equally long `columns` as the part of `table` that
# segments `first_segment` to `last_segment` make, into `staging`. Returns
# the part's entry.
.vlm_dataset_write_part <- function(staging, table, columns, first_segment, last_segment,
                                    first_row) {
  name <- sprintf("%s-%010.0f-%010.0f.parquet", table, first_segment, last_segment)
  rows <- length(columns[[1]])
  if (!dir.exists(staging)) {
    stop(sprintf("The staging folder %s of the dataset is gone: the run was stopped", staging),
         call. = FALSE)
  }
  temporary <- file.path(staging, paste0(".", name, ".tmp"))
  on.exit(unlink(temporary))
  nanoparquet::write_parquet(.vlm_frame(columns, rows), temporary,
                             options = nanoparquet::parquet_options(write_arrow_metadata = FALSE))
  if (!file.rename(temporary, file.path(staging, name))) {
    stop(sprintf("The dataset part %s cannot be written in %s", name, staging), call. = FALSE)
  }
  list(table = table, file = name, first_segment = first_segment, last_segment = last_segment,
       first_row = first_row, rows = rows, bytes = file.size(file.path(staging, name)))
}

# Moves the parts, all written, into place and writes the manifest of the
# dataset: `description` (persons, segments, settings, seed, table checksums,
# columns) and the parts' entries. Every part must be there as its writer left
# it, seen from here.
.vlm_dataset_finish <- function(writing, description, parts) {
  staged <- file.path(writing$staging, vapply(parts, `[[`, "", "file"))
  sizes <- file.size(staged)
  expected <- vapply(parts, `[[`, 0, "bytes")
  missing <- which(is.na(sizes) | sizes != expected)
  if (length(missing) > 0L) {
    stop(sprintf(paste0("The dataset part %s, written by a worker, is not in %s as this R ",
                        "session sees it: the dataset folder must be on a file system the ",
                        "workers and the caller share"), basename(staged[missing[1]]),
                 writing$folder), call. = FALSE)
  }
  folder <- writing$folder
  moved <- file.rename(staged, file.path(folder, basename(staged)))
  if (!all(moved)) {
    stop(sprintf("The dataset part %s cannot be moved into %s", basename(staged[!moved][1]),
                 folder), call. = FALSE)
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
  temporary <- file.path(folder, sprintf(".%s.%s.tmp", .vlm_manifest_file, writing$token))
  on.exit(unlink(temporary))
  writeLines(text, temporary, useBytes = TRUE)
  if (!file.rename(temporary, file.path(folder, .vlm_manifest_file))) {
    stop(sprintf("The manifest of the dataset in %s cannot be written", folder), call. = FALSE)
  }
  writing$finished <- TRUE
  unlink(writing$staging, recursive = TRUE)
  .vlm_dataset_release(writing)
  .vlm_dataset_handle(folder, .vlm_read_manifest(folder))
}

# What the manifest says of a run of `vlm` over `n` persons in `S` segments
# with cigarettes per day in `cpd`, whose tables have the `columns` of
# .vlm_dataset_tables(). Its settings are the configuration list that repeats
# the run on one machine (with the same cpd format).
.vlm_dataset_description <- function(vlm, n, S, checksums, columns, cpd) {
  settings <- .vlm_worker_config(vlm)
  settings$number_of_segments <- S
  list(persons = n, segments = S, rng_strategy = vlm$rng_strategy,
       seed = vlm$get_current_seeds(), cpd_format = cpd, settings = settings,
       table_checksums = as.list(checksums), columns = columns)
}

# The columns of a dataset's tables, each a data frame of names and Parquet
# types: the histories hold the person columns of `person` (their types by
# name), the ages and, for texts, cigarettes_per_day; with cpd "runs" a table
# of runs as well.
.vlm_dataset_tables <- function(person, cpd) {
  ages <- .vlm_history_columns[1:3]
  histories <- c(person, structure(rep("int32", 3L), names = ages))
  if (cpd %in% c("sparse", "legacy")) histories[["cigarettes_per_day"]] <- "string"
  tables <- list(histories = data.frame(name = names(histories), type = unname(histories)))
  if (identical(cpd, "runs")) {
    tables$cpd_runs <- data.frame(name = c("person", "from_age", "to_age", "cpd"),
                                  type = "int32")
  }
  tables
}

# The Parquet type a column of an R data frame is written as, or NA for a
# column no dataset holds.
.vlm_parquet_type <- function(column) {
  if (!is.null(attributes(column))) return(NA_character_)
  switch(typeof(column), integer = "int32", double = "double", logical = "boolean",
         character = "string", NA_character_)
}

# ---- Reading ----

# What the caller of a dataset run gets back: where the dataset is and what it holds.
.vlm_dataset_handle <- function(folder, manifest) {
  files <- do.call(rbind, lapply(names(manifest$files), function(table) {
    entries <- manifest$files[[table]]
    data.frame(table = table, file = entries$file, rows = entries$rows, bytes = entries$bytes)
  }))
  structure(list(path = folder, persons = manifest$persons, segments = manifest$segments,
                 cpd_format = manifest$cpd_format, columns = manifest$columns$histories$name,
                 files = files),
            class = "vlm_dataset")
}

print.vlm_dataset <- function(x, ...) {
  files <- nrow(x$files)
  cat(sprintf("Velmora dataset in %s\n%.0f persons in %.0f segments, %d %s, %.0f bytes\n",
              x$path, x$persons, x$segments, files, if (files == 1L) "file" else "files",
              sum(x$files$bytes)))
  cat("Columns:", paste(x$columns, collapse = ", "), "\n")
  if (identical(x$cpd_format, "runs")) {
    cat("Cigarettes per day as runs: vlm_open_dataset(path, table = \"cpd_runs\")\n")
  }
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

vlm_open_dataset <- function(path, columns = NULL, segments = NULL, table = "histories") {
  if (inherits(path, "vlm_dataset")) path <- path$path
  if (!is.character(path) || length(path) != 1L || is.na(path)) {
    stop("path must be the folder of a dataset (one string)", call. = FALSE)
  }
  manifest <- .vlm_read_manifest(path)
  if (!is.character(table) || length(table) != 1L || !table %in% c("histories", "cpd_runs")) {
    stop("table must be \"histories\" or \"cpd_runs\"", call. = FALSE)
  }
  if (is.null(manifest$files[[table]])) {
    stop(sprintf(paste0("The dataset in %s has no cpd_runs: its run gave cigarettes per day ",
                        "as \"%s\" (runs are written with cpd = \"runs\")"),
                 path, manifest$cpd_format), call. = FALSE)
  }
  available <- manifest$columns[[table]]$name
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
  parts <- manifest$files[[table]]
  pick <- if (table == "histories") .vlm_part_rows else .vlm_part_runs
  pieces <- lapply(seq_len(nrow(parts)), function(i) {
    part <- parts[i, ]
    if (!is.null(segments) && !any(segments >= part$first_segment &
                                     segments <= part$last_segment)) {
      return(NULL)
    }
    values <- .vlm_read_part(path, part, union(columns, if (table == "cpd_runs") "person"))
    if (!is.null(segments)) {
      rows <- pick(part, values, manifest$persons, S, segments)
      values <- lapply(values, `[`, rows)
    }
    values[columns]
  })
  pieces <- Filter(Negate(is.null), pieces)
  # Nothing selected: no rows, and the columns' types all the same.
  if (length(pieces) == 0L) {
    pieces <- list(lapply(.vlm_read_part(path, parts[1, ], columns), `[`, integer()))
  }
  values <- lapply(structure(columns, names = columns), function(name) {
    if (length(pieces) == 1L) return(pieces[[1]][[name]])
    unlist(lapply(pieces, `[[`, name), use.names = FALSE)
  })
  .vlm_frame(values, length(values[[1]]))
}

# The rows of a histories part (within the part, from 1) that belong to
# `segments` of the run of n persons in S segments.
.vlm_part_rows <- function(part, values, n, S, segments) {
  spans <- .vlm_selected_spans(part, n, S, segments)
  as.integer(unlist(Map(function(o, k) o + seq_len(k), spans$offset - part$first_row + 1,
                        spans$count)))
}

# The rows of a cpd_runs part whose persons belong to `segments`.
.vlm_part_runs <- function(part, values, n, S, segments) {
  spans <- .vlm_selected_spans(part, n, S, segments)
  starts <- spans$offset + 1
  at <- findInterval(values$person, starts)
  which(at > 0L & values$person < starts[pmax(at, 1L)] + spans$count[pmax(at, 1L)])
}

# Where the selected segments of a part begin (0-based rows of the run) and
# how many persons each holds.
.vlm_selected_spans <- function(part, n, S, segments) {
  within <- sort(unique(segments[segments >= part$first_segment &
                                   segments <= part$last_segment]))
  spans <- segment_spans(n, S, part$first_segment, part$last_segment - part$first_segment + 1)
  picked <- within - part$first_segment + 1
  list(offset = spans$offset[picked], count = spans$count[picked])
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
