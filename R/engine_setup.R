# Front doors with named arguments for what the engine object's methods and
# properties do by position: an engine on given tables with given settings,
# its configuration list, a file of data lines, a legacy configuration file.

vlm_engine <- function(tables = NULL, seed = NULL, rng_strategy = NULL, cpd_format = NULL,
                       immediate_cessation_year = NULL, config = NULL) {
  if (!is.null(config) && !is.list(config)) {
    stop("config must be NULL or a configuration list (vlm_config(), getConfig())",
         call. = FALSE)
  }
  vlm <- if (is.null(config)) methods::new(VLMInterface) else methods::new(VLMInterface, config)
  if (!is.null(tables)) .vlm_use_tables(vlm, tables)
  if (!is.null(rng_strategy)) {
    if (!is.character(rng_strategy) || length(rng_strategy) != 1L ||
        !rng_strategy %in% c("RngStream", "MersenneTwister")) {
      stop("rng_strategy must be NULL, \"RngStream\" or \"MersenneTwister\"", call. = FALSE)
    }
    # Lowering the segments and threads to one is what the strategy asks for here.
    suppressMessages(vlm$rng_strategy <- rng_strategy)
  }
  if (!is.null(seed)) {
    size <- if (vlm$rng_strategy == "MersenneTwister") 4L else 6L
    if (!is.numeric(seed) || length(seed) != size || anyNA(seed)) {
      stop("seed must be ", size, " numbers for the ", vlm$rng_strategy, " strategy",
           call. = FALSE)
    }
    if (size == 4L) vlm$mt_seeds <- seed else vlm$rngstream_seed <- seed
  }
  if (!is.null(cpd_format)) {
    if (!is.character(cpd_format) || length(cpd_format) != 1L ||
        !cpd_format %in% c("none", "sparse", "legacy")) {
      stop("cpd_format must be NULL, \"none\", \"sparse\" or \"legacy\" (vlm_simulate() also ",
           "takes cpd = \"runs\")", call. = FALSE)
    }
    vlm$cpd_format <- cpd_format
  }
  if (!is.null(immediate_cessation_year)) {
    vlm$immediate_cessation_year <- .vlm_whole_value(immediate_cessation_year,
                                                     "immediate_cessation_year", 0, 2200)
  }
  vlm
}

# The four tables: a folder in the package's layout, or four files by name.
.vlm_use_tables <- function(vlm, tables) {
  layout <- c(initiation = "smok/initiation.csv", cessation = "smok/cessation.csv",
              mortality = "mort/acm.csv", cpd = "smok/cpd.csv")
  if (is.character(tables) && length(tables) == 1L && !is.na(tables) && is.null(names(tables))) {
    paths <- file.path(tables, layout)
    there <- file.exists(paths)
    if (!dir.exists(tables) || !all(there)) {
      stop("tables must be a folder holding ", paste(layout, collapse = ", "), ": ", tables,
           if (!dir.exists(tables)) " is no folder" else
             paste(" has no", paste(layout[!there], collapse = ", ")), call. = FALSE)
    }
    vlm$input_data_folder <- .vlm_absolute_path(tables)
    files <- layout
  } else {
    if (!is.character(tables) || anyNA(tables) || !setequal(names(tables), names(layout)) ||
        length(tables) != 4L) {
      stop("tables must be a folder, or four files named ",
           paste(names(layout), collapse = ", "), call. = FALSE)
    }
    there <- file.exists(tables) & !dir.exists(tables)
    if (!all(there)) {
      stop("The ", names(tables)[!there][1], " table ", tables[!there][1], " is no file",
           call. = FALSE)
    }
    absolute <- vapply(tables[names(layout)], .vlm_absolute_path, "")
    common <- .vlm_common_root(absolute)
    vlm$input_data_folder <- common$root
    files <- common$files
  }
  vlm$initiation_filename <- files[["initiation"]]
  vlm$cessation_filename <- files[["cessation"]]
  vlm$mortality_filename <- files[["mortality"]]
  vlm$cpd_filename <- files[["cpd"]]
  invisible(vlm)
}

vlm_config <- function(vlm, last_run = FALSE, debug = FALSE) {
  .vlm_check_engine(vlm)
  for (flag in list(list(last_run, "last_run"), list(debug, "debug"))) {
    if (!is.logical(flag[[1]]) || length(flag[[1]]) != 1L || is.na(flag[[1]])) {
      stop(flag[[2]], " must be TRUE or FALSE", call. = FALSE)
    }
  }
  if (last_run) vlm$getReproConfig(debug) else vlm$getConfig(debug)
}

# ---- Files ----

vlm_write_file <- function(vlm, persons, file, segments = NULL) {
  .vlm_check_engine(vlm)
  if (!is.character(file) || length(file) != 1L || is.na(file) || !nzchar(file)) {
    stop("file must be the path of the file to write", call. = FALSE)
  }
  if (!dir.exists(dirname(file))) {
    stop("The folder of ", file, " does not exist", call. = FALSE)
  }
  if (!is.data.frame(persons)) persons <- as.data.frame(persons)
  # A copy of the object: its settings stay as they are, and a file run takes
  # one thread.
  config <- vlm$getConfig()
  config$num_threads <- 1L
  engine <- methods::new(VLMInterface, config)
  engine$cpd_format <- vlm$cpd_format
  if (!is.null(segments)) {
    segments <- .vlm_segments_argument(vlm, segments)
    engine$number_of_segments <- as.integer(segments)
  }
  .vlm_notes_as_messages(
    .vlm_explaining_persons(vlm, persons, engine$runSimFromDataFrame(persons, file))
  )
  invisible(file)
}

# Evaluates `expr`, an engine call that prints its notes to the console, and
# gives them as one message instead.
.vlm_notes_as_messages <- function(expr) {
  errors <- utils::capture.output(output <- utils::capture.output(expr), type = "message")
  notes <- c(output, errors)
  if (length(notes) > 0L) message(paste(notes, collapse = "\n"))
  invisible()
}

vlm_run_legacy <- function(config_file) {
  if (!is.character(config_file) || length(config_file) != 1L || is.na(config_file)) {
    stop("config_file must be the path of a legacy configuration file", call. = FALSE)
  }
  if (!file.exists(config_file)) {
    stop("No configuration file ", config_file, call. = FALSE)
  }
  vlm <- methods::new(VLMInterface)
  .vlm_notes_as_messages(vlm$LegacyRunWebVersion(config_file))
  invisible(config_file)
}
