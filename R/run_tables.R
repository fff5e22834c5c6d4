# The tables of a run as a run record keeps them: the package's default tables
# by name (a library path differs from machine to machine), a folder of one's
# own by its path, scenario tables by their definition (they can be written
# again once the cache is cleared); always with the checksum of every file.

.vlm_table_kinds <- c("initiation", "cessation", "mortality", "cpd")
.vlm_table_settings <- paste0(.vlm_table_kinds, "_filename")
.vlm_source_settings <- c("smok_params_source", "mort_params_source", "mort_params_type")

# Definitions of the scenarios made in this session, by hash: what
# vlm_scenario() was given and the settings of the object it changed.
.vlm_scenario_definitions <- new.env(parent = emptyenv())

.vlm_remember_scenario <- function(hash, vlm, name, initiation, cessation, from_year) {
  base <- vlm$getConfig()
  base$timestamp <- NULL
  assign(hash, list(hash = hash, name = name, initiation = initiation, cessation = cessation,
                    from_year = from_year, base = base,
                    base_scenario = .vlm_scenario_definition(vlm)),
         envir = .vlm_scenario_definitions)
}

# The definition of the scenario whose tables `vlm` reads, or NULL (no
# scenario, or one made in another session).
.vlm_scenario_definition <- function(vlm) {
  source <- vlm$smok_params_source
  hash <- regmatches(source, regexec("^scenario (\".*\" )?\\(hash ([0-9a-f]{32})\\)", source))[[1]]
  if (length(hash) != 3L) return(NULL)
  get0(hash[3], envir = .vlm_scenario_definitions, inherits = FALSE)
}

.vlm_default_tables_folder <- function() system.file("extdata", "2018", package = "Velmora")

.vlm_is_default_folder <- function(folder) {
  default <- .vlm_default_tables_folder()
  nzchar(default) && nzchar(folder) &&
    identical(normalizePath(folder, winslash = "/", mustWork = FALSE),
              normalizePath(default, winslash = "/", mustWork = FALSE))
}

.vlm_table_paths <- function(settings) {
  files <- unlist(settings[.vlm_table_settings], use.names = FALSE)
  stats::setNames(file.path(settings$input_data_folder, files), .vlm_table_kinds)
}

# Checksums of the table files, or a clear error naming those not there.
.vlm_table_md5 <- function(paths) {
  there <- file.exists(paths) & !dir.exists(paths)
  if (!all(there)) {
    stop("The ", names(paths)[!there][1], " table ", paths[!there][1], " is not there (",
         "moved, deleted, or a cache cleared since the run)", call. = FALSE)
  }
  as.list(stats::setNames(unname(tools::md5sum(paths)), names(paths)))
}

# The record of the tables of a run with `settings` (its configuration list)
# and scenario definition.
.vlm_tables_record <- function(settings, scenario) {
  paths <- .vlm_table_paths(settings)
  out <- if (!is.null(scenario)) {
    list(source = "scenario", scenario = .vlm_scenario_record(scenario))
  } else if (.vlm_is_default_folder(settings$input_data_folder)) {
    list(source = "package")
  } else {
    list(source = "folder", folder = .vlm_absolute_path(settings$input_data_folder))
  }
  if (is.null(scenario)) {
    out$files <- as.list(stats::setNames(unlist(settings[.vlm_table_settings]), .vlm_table_kinds))
    for (name in .vlm_source_settings) {
      value <- settings[[name]]
      if (length(value) == 1L && !is.na(value) && nzchar(value)) out[[name]] <- value
    }
  }
  out$md5 <- .vlm_table_md5(paths)
  out
}

.vlm_scenario_record <- function(definition) {
  out <- list(hash = definition$hash)
  if (!is.null(definition$name)) out$name <- definition$name
  for (what in c("initiation", "cessation")) {
    change <- definition[[what]]
    if (!is.null(change)) out[[what]] <- .vlm_encode_change(change, what)
  }
  if (!is.null(definition$from_year)) out$from_year <- as.integer(definition$from_year)
  out$base <- .vlm_tables_record(definition$base, definition$base_scenario)
  out
}

# A multiplier as text that reads back to the same value: a number in the
# fewest digits that do, a function as its source. The function is made again
# in an environment of its own, so it may use nothing from outside it.
.vlm_encode_change <- function(change, what) {
  if (!is.function(change)) return(.vlm_exact_text(change))
  outside <- setdiff(codetools::findGlobals(change), ls(baseenv(), all.names = TRUE))
  if (length(outside) > 0L) {
    stop("The scenario's ", what, " multiplier function uses ", paste(outside, collapse = ", "),
         " from outside it, which a record cannot keep: write ",
         if (length(outside) == 1L) "its value" else "their values", " into the function",
         call. = FALSE)
  }
  source <- attr(change, "srcref")
  text <- if (!is.null(source)) {
    as.character(source)
  } else {
    deparse(change, control = c("keepNA", "keepInteger", "niceNames", "digits17"))
  }
  list(`function` = paste(text, collapse = "\n"))
}

.vlm_decode_change <- function(change, what) {
  if (is.null(change)) return(NULL)
  if (!is.list(change)) return(.vlm_number_of(change, paste("scenario", what)))
  text <- change[["function"]]
  parsed <- tryCatch(parse(text = text, keep.source = FALSE), error = function(e) NULL)
  # Only a function definition: evaluating it runs nothing of its body.
  if (length(parsed) != 1L || !is.call(parsed[[1]]) ||
      !identical(parsed[[1]][[1]], as.name("function"))) {
    stop("The record's scenario ", what, " multiplier is not the text of a function",
         call. = FALSE)
  }
  eval(parsed[[1]], new.env(parent = baseenv()))
}

# Doubles as text in the fewest significant digits that read back to them
# (JSON writers keep 15 digits at most); NA as NA.
.vlm_exact_text <- function(x) {
  x <- as.numeric(x)
  out <- character(length(x))
  for (digits in 15:17) {
    todo <- out == "" & !is.na(x)
    text <- formatC(x[todo], digits = digits, format = "g")
    back <- as.numeric(text) == x[todo]
    out[todo][back] <- trimws(text[back])
  }
  out[is.na(x)] <- NA_character_
  out
}

.vlm_number_of <- function(text, what) {
  value <- suppressWarnings(as.numeric(unlist(text, use.names = FALSE)))
  if (length(value) == 0L || anyNA(value)) {
    stop("The record's ", what, " is not a number", call. = FALSE)
  }
  value
}

# An engine on the recorded tables, checked against their checksums: the
# package's default tables of this installation, the folder (or `folder`,
# where the same files lie now), or the scenario rebuilt from its definition.
.vlm_engine_on_tables <- function(tables, folder = NULL) {
  if (identical(tables$source, "scenario")) {
    scenario <- tables$scenario
    base <- .vlm_engine_on_tables(scenario$base, folder)
    vlm <- vlm_scenario(base, initiation = .vlm_decode_change(scenario$initiation, "initiation"),
                        cessation = .vlm_decode_change(scenario$cessation, "cessation"),
                        from_year = if (!is.null(scenario$from_year)) {
                          as.integer(scenario$from_year)
                        },
                        name = scenario$name)
  } else {
    vlm <- methods::new(VLMInterface)
    vlm$input_data_folder <- switch(
      tables$source,
      package = .vlm_default_tables_folder(),
      folder = if (is.null(folder)) tables$folder else .vlm_check_folder(folder),
      stop("The record's tables come from \"", tables$source, "\", which this version of ",
           "Velmora does not know", call. = FALSE)
    )
    files <- unlist(tables$files)
    for (kind in .vlm_table_kinds) vlm[[paste0(kind, "_filename")]] <- files[[kind]]
    for (name in intersect(.vlm_source_settings, names(tables))) vlm[[name]] <- tables[[name]]
  }
  .vlm_check_table_md5(vlm, tables)
  vlm
}

.vlm_check_folder <- function(folder) {
  if (!is.character(folder) || length(folder) != 1L || is.na(folder) || !dir.exists(folder)) {
    stop("tables must be NULL or the folder that holds the recorded tables now", call. = FALSE)
  }
  .vlm_absolute_path(folder)
}

.vlm_check_table_md5 <- function(vlm, tables) {
  paths <- .vlm_table_paths(vlm$getConfig())
  found <- .vlm_table_md5(paths)
  wanted <- unlist(tables$md5)[.vlm_table_kinds]
  differ <- .vlm_table_kinds[unlist(found)[.vlm_table_kinds] != wanted]
  if (length(differ) > 0L) {
    where <- switch(tables$source, package = paste0("the default tables of Velmora ",
                                                    utils::packageVersion("Velmora")),
                    paths[[differ[1]]])
    stop("The ", paste(differ, collapse = ", "), " table", if (length(differ) > 1L) "s",
         " of ", where, " differ", if (length(differ) == 1L) "s", " from the recorded ",
         "one", if (length(differ) > 1L) "s", " (checksums)", call. = FALSE)
  }
}
