# Run information and reproducibility details that result bundles carry. The
# engine calls both functions by name when a run is asked to attach run info.

# Row count of the result the last bundle was built for, handed from
# .vlm_enrich_repro_config to .vlm_build_run_info (the engine calls them in
# that order, and the second receives only the core version).
.vlm_run_state <- new.env(parent = emptyenv())

# The reproducibility list of a run, extended with what identifies its result:
# a rerun with these settings must give the same persons, rows and checksums.
# Both additions go where applying the list (useConfig, or the constructor)
# accepts them silently: the number of persons as "individuals", the result's
# identity inside "package_repro".
.vlm_enrich_repro_config <- function(repro, result) {
  repro <- as.list(repro)
  identity <- .vlm_result_identity(result)
  .vlm_run_state$persons <- identity$persons
  repro$individuals <- identity$persons
  repro$package_repro <- c(as.list(repro$package_repro), list(result = identity))
  repro
}

# Readable facts about the run just completed and the software and machine that
# produced it.
.vlm_build_run_info <- function(core_version, persons = .vlm_take_run_persons()) {
  list(
    package = "Velmora",
    package_version = as.character(getNamespaceVersion("Velmora")),
    core_version = as.character(core_version),
    r_version = R.version$version.string,
    platform = R.version$platform,
    time = format(Sys.time(), "%Y-%m-%d %H:%M:%S %Z"),
    hardware_threads = parallel::detectCores(),
    persons = persons
  )
}

.vlm_take_run_persons <- function() {
  persons <- .vlm_run_state$persons
  .vlm_run_state$persons <- NULL
  if (is.null(persons)) NA_integer_ else persons
}

# Row count, persons and checksums of a run result. A file run's result is its
# one-row summary; its persons are the summary's count and the written file is
# checksummed too.
.vlm_result_identity <- function(result) {
  result <- as.data.frame(result)
  file_run <- identical(names(result), c("rows", "info")) && nrow(result) == 1L
  identity <- list(
    persons = if (file_run) as.integer(result$rows) else nrow(result),
    rows = nrow(result),
    md5 = .vlm_content_md5(result)
  )
  if (file_run) {
    path <- sub("^Results written to file: ", "", result$info)
    identity$output_file_md5 <- if (file.exists(path)) {
      unname(tools::md5sum(path))
    } else {
      NA_character_
    }
  }
  identity
}

# MD5 of the serialized content. The serialization header names the R version
# that wrote it, so it is left out: equal data give equal sums on any R.
.vlm_content_md5 <- function(value) {
  bytes <- serialize(value, connection = NULL, xdr = TRUE, version = 2L)
  header_bytes <- 14L
  path <- tempfile("vlm_content_", fileext = ".bin")
  on.exit(unlink(path), add = TRUE)
  writeBin(bytes[-seq_len(header_bytes)], path)
  unname(tools::md5sum(path))
}
