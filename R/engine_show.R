# How an engine object shows itself: its settings, the ones a run depends on
# first, instead of the address of the C++ object.

format.Rcpp_VLMInterface <- function(x, ...) {
  if (!.vlm_engine_alive(x)) {
    return(c(paste("<VLMInterface> engine no longer available (saved and restored: its",
                   "native engine is gone)"),
             strwrap(.vlm_live_engine_advice, width = 78L, prefix = "  ")))
  }
  settings <- .vlm_engine_settings(x)
  c(paste0("<VLMInterface> Velmora engine (core ", settings$core, ")"),
    paste0("  ", formatC(names(settings$lines), width = -max(nchar(names(settings$lines))) - 1L),
           settings$lines))
}

.vlm_engine_settings <- function(x) {
  files <- c(x$initiation_filename, x$cessation_filename, x$mortality_filename,
             x$cpd_filename)
  defaults <- c("smok/initiation.csv", "smok/cessation.csv", "mort/acm.csv", "smok/cpd.csv")
  folder <- x$input_data_folder
  tables <- if (identical(folder, system.file("extdata", "2018", package = "Velmora"))) {
    "package default tables (extdata/2018)"
  } else {
    folder
  }
  if (!identical(files, defaults)) {
    tables <- c(tables, paste(files, collapse = ", "))
  }
  seeds <- x$get_current_seeds()
  own <- if (x$rng_strategy == "MersenneTwister") x$mt_seeds else x$rngstream_seed
  segments <- x$number_of_segments
  threads <- x$num_threads
  output <- x$output_file
  lines <- list(
    tables = tables,
    `smoking from` = .vlm_nonempty(x$smok_params_source),
    `mortality from` = .vlm_nonempty(paste(c(x$mort_params_type, x$mort_params_source),
                                          collapse = " ")),
    strategy = paste0(x$rng_strategy, ", seed ", paste(as.character(seeds), collapse = " "),
                      if (length(own) == 0L) " (default)"),
    segments = if (segments == -1L) "auto (-1)" else segments,
    threads = if (threads == -1L) "auto (-1)" else threads,
    cpd_format = x$cpd_format,
    output_file = if (nzchar(output)) output else "none (runs return a data frame)",
    `immediate cessation` = if (x$immediate_cessation_year != 0L) x$immediate_cessation_year
  )
  lines <- Filter(Negate(is.null), lines)
  # A setting of several lines continues under the first.
  labels <- unlist(lapply(names(lines), function(name) {
    c(paste0(name, ":"), rep("", length(lines[[name]]) - 1L))
  }))
  values <- as.character(unlist(lines, use.names = FALSE))
  names(values) <- labels
  list(core = x$get_vlm_core_version(), lines = values)
}

.vlm_nonempty <- function(text) {
  text <- trimws(text)
  if (nzchar(text)) text
}

.vlm_show_engine <- function(object) {
  cat(format(object), sep = "\n")
  invisible(object)
}
