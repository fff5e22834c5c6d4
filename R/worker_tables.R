# Tables read once per R process and reused while their files are unchanged.
# A future worker runs many chunks one after another (a multisession worker
# lives as long as the plan; a forked worker starts from its parent's tables),
# and reading the four files is most of the fixed cost of a chunk.
#
# A set of tables is reused only while each of its files keeps the size and
# modification time it had when it was read, and the checksums the caller
# computed for the run equal those of the files as this process read them: a
# file rewritten in place within the same second, with the same size, is still
# read again, and a worker that sees other files than the caller (another node
# of a cluster, without a shared file system) stops the run instead of
# simulating on other tables.

.vlm_table_names <- c("initiation", "cessation", "mortality", "cpd")

# Sets of tables held by this process, most recently used last.
.vlm_worker_tables <- new.env(parent = emptyenv())
.vlm_worker_tables$held <- list()
.vlm_worker_tables$loads <- 0L

# Sets kept at once: a run and the scenario it is compared with, and a spare.
.vlm_held_table_sets <- 3L

# The four paths a run of `vlm` reads, as the engine joins them: the folder,
# "/", the file name, nothing normalised.
.vlm_table_paths <- function(vlm) {
  files <- c(vlm$initiation_filename, vlm$cessation_filename, vlm$mortality_filename,
             vlm$cpd_filename)
  structure(paste0(vlm$input_data_folder, "/", files), names = .vlm_table_names)
}

# MD5 checksums of the files at `paths` (NA for a file that cannot be read).
.vlm_table_checksums <- function(paths) {
  structure(unname(tools::md5sum(paths)), names = names(paths))
}

.vlm_file_stamp <- function(paths) {
  info <- file.info(paths, extra_cols = FALSE)
  list(size = unname(info$size), mtime = unname(as.numeric(info$mtime)))
}

# The tables of `engine` (a VLMInterface), for a run whose caller found the
# files with `checksums`: those this process holds when the files are unchanged,
# else read now. Tables that cannot be read fail with the engine's message.
.vlm_tables_for <- function(engine, checksums) {
  paths <- .vlm_table_paths(engine)
  key <- paste(paths, collapse = "\n")
  stamp <- .vlm_file_stamp(paths)
  held <- .vlm_worker_tables$held[[key]]
  if (!is.null(held) && identical(held$stamp, stamp) && identical(held$checksums, checksums)) {
    .vlm_hold_tables(key, held)
    return(held$tables)
  }
  found <- .vlm_table_checksums(paths)
  # A file that cannot be read is the loader's to report, with its message.
  if (anyNA(found) || anyNA(checksums)) return(load_run_tables(engine))
  if (!identical(found, checksums)) {
    differ <- names(found)[found != checksums]
    stop(sprintf(paste0("The %s table this process reads (%s) is not the file the run was ",
                        "started with: its checksum differs. Workers must read the caller's ",
                        "tables (a shared file system), unchanged while the run lasts."),
                 differ[1], paths[[differ[1]]]), call. = FALSE)
  }
  tables <- load_run_tables(engine)
  .vlm_worker_tables$loads <- .vlm_worker_tables$loads + 1L
  .vlm_hold_tables(key, list(stamp = stamp, checksums = found, tables = tables))
  tables
}

.vlm_hold_tables <- function(key, held) {
  sets <- .vlm_worker_tables$held
  sets[[key]] <- NULL
  sets[[key]] <- held
  .vlm_worker_tables$held <- utils::tail(sets, .vlm_held_table_sets)
}

# How many sets of tables this process has read for runs (for tests and
# benchmarks of the reuse).
.vlm_table_loads <- function() .vlm_worker_tables$loads

# Checks `persons` as the population run of `vlm` would, in its order and with
# its messages, on the tables this process holds for it (read now when it holds
# none), on the cores this process may use. Returns the persons packed for the
# workers, one integer each, in a vector per chunk of consecutive rows of
# `chunks` rows; which of the person columns vary; and the checksums of the
# run's table files.
.vlm_prepare_persons_held <- function(vlm, persons, chunks) {
  checksums <- .vlm_table_checksums(.vlm_table_paths(vlm))
  prepared <- prepare_population(vlm, persons, function() .vlm_tables_for(vlm, checksums),
                                 chunks, .vlm_thread_count(NULL))
  prepared$checksums <- checksums
  prepared
}
