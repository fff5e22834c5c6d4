# What-if tables: a new engine object whose initiation and/or cessation
# probabilities are those of another object's tables multiplied from a calendar
# year on. The changed tables are written once into the object's cache, in a
# folder named after a hash of the base tables and the change (reused only
# while it holds what was written), and the new object records base, change
# and hash as the source of its smoking tables.

# Bumped whenever the tables written for a given base and change would differ,
# so that folders written by an older version are not taken for new ones.
.vlm_scenario_format <- 2L

vlm_scenario <- function(vlm, initiation = NULL, cessation = NULL, from_year = NULL,
                         name = NULL) {
  .vlm_check_engine(vlm)
  .vlm_check_change(initiation, "initiation")
  .vlm_check_change(cessation, "cessation")
  if (is.null(initiation) && is.null(cessation)) {
    stop("Give a change: initiation, cessation or both", call. = FALSE)
  }
  if (!is.null(name) && (!is.character(name) || length(name) != 1L || is.na(name) ||
                         !nzchar(name))) {
    stop("name must be NULL or one non-empty text", call. = FALSE)
  }
  # Loading the tables here gives the engine's own messages for a faulty base,
  # and the dimensions every grid below is built on.
  shape <- vlm$get_data_shape()
  changes <- list(initiation = initiation, cessation = cessation)
  ages <- list(initiation = shape$initiation_ages, cessation = shape$cessation_ages)
  from_year <- .vlm_check_from_year(from_year, shape, ages[!vapply(changes, is.null, TRUE)])

  folder <- .vlm_absolute_path(vlm$input_data_folder)
  paths <- c(initiation = vlm$initiation_filename, cessation = vlm$cessation_filename,
             cpd = vlm$cpd_filename, mortality = vlm$mortality_filename)
  paths[] <- vapply(paths, function(f) .vlm_absolute_path(file.path(folder, f)), "")
  smoking <- paths[c("initiation", "cessation", "cpd")]
  multipliers <- lapply(names(changes), function(what) {
    .vlm_multipliers(changes[[what]], what, shape, seq(ages[[what]]$min, ages[[what]]$max),
                     from_year)
  })
  names(multipliers) <- names(changes)
  base_md5 <- unname(tools::md5sum(smoking))
  hash <- .vlm_content_md5(list(format = .vlm_scenario_format, base = base_md5,
                                multipliers = multipliers))

  .vlm_remember_scenario(hash, vlm, name, initiation, cessation, from_year)
  target <- file.path(.vlm_absolute_dir(vlm$params_cache_dir), "scenarios", hash)
  if (!.vlm_reusable_folder(target, "scenario tables")) {
    .vlm_publish_scenario(target, smoking, shape, multipliers, list(
      Hash = hash, Initiation = .vlm_describe_change(initiation, from_year),
      Cessation = .vlm_describe_change(cessation, from_year),
      `Base-Initiation` = smoking[["initiation"]], `Base-Initiation-MD5` = base_md5[1],
      `Base-Cessation` = smoking[["cessation"]], `Base-Cessation-MD5` = base_md5[2],
      `Base-CPD` = smoking[["cpd"]], `Base-CPD-MD5` = base_md5[3]))
  }

  layout <- .vlm_common_root(c(
    initiation = file.path(target, .vlm_smok_files[1]),
    cessation = file.path(target, .vlm_smok_files[2]),
    mortality = paths[["mortality"]],
    cpd = file.path(target, .vlm_smok_files[3])))
  config <- vlm$getConfig()
  config$input_data_folder <- layout$root
  config$initiation_filename <- layout$files[["initiation"]]
  config$cessation_filename <- layout$files[["cessation"]]
  config$mortality_filename <- layout$files[["mortality"]]
  config$cpd_filename <- layout$files[["cpd"]]
  config$smok_params_source <- .vlm_scenario_source(name, hash, initiation, cessation,
                                                    from_year, smoking, vlm$smok_params_source)
  # The new object has run nothing yet.
  config[c("cohort_year", "repeat", "race", "sex")] <- list(NA_integer_)
  scenario <- methods::new(VLMInterface, config)
  scenario$cpd_format <- vlm$cpd_format
  scenario
}

.vlm_check_change <- function(change, what) {
  if (is.null(change) || is.function(change)) return(invisible())
  if (!is.numeric(change) || length(change) != 1L || is.na(change)) {
    stop(what, " must be NULL, one multiplier (a number) or a function of sex, age and ",
         "year", call. = FALSE)
  }
  if (!is.finite(change) || change < 0) {
    stop(what, " multiplier must be a finite number, 0 or above, not ", change,
         call. = FALSE)
  }
}

# from_year as an integer within the calendar years the changed tables cover
# (first cohort's start + first age to last cohort's end + last age).
.vlm_check_from_year <- function(from_year, shape, ages) {
  if (is.null(from_year)) return(NULL)
  if (!is.numeric(from_year) || length(from_year) != 1L || is.na(from_year) ||
      from_year != round(from_year)) {
    stop("from_year must be NULL or one whole number (a calendar year)", call. = FALSE)
  }
  first <- shape$first_cohort$start + min(vapply(ages, `[[`, 0L, "min"))
  last <- shape$last_cohort$end + max(vapply(ages, `[[`, 0L, "max"))
  if (from_year < first || from_year > last) {
    stop("from_year ", from_year, " lies outside the calendar years of the tables (",
         first, " to ", last, ")", call. = FALSE)
  }
  as.integer(from_year)
}

.vlm_describe_change <- function(change, from_year) {
  if (is.null(change)) return("unchanged")
  what <- if (is.function(change)) {
    gsub("[[:space:]]+", " ", paste(deparse(change, width.cutoff = 500L), collapse = " "))
  } else {
    format(change, digits = 15L)
  }
  paste0("x ", what, if (is.null(from_year)) " in every year" else paste(" from", from_year))
}

# The provenance text of the scenario's smoking tables: what getConfig() and
# every reproducibility list of its runs carry.
.vlm_scenario_source <- function(name, hash, initiation, cessation, from_year, smoking,
                                 base_source) {
  paste0("scenario", if (!is.null(name)) paste0(" \"", name, "\""), " (hash ", hash, "): ",
         "initiation ", .vlm_describe_change(initiation, from_year), "; ",
         "cessation ", .vlm_describe_change(cessation, from_year), "; ",
         "base tables ", paste(smoking, collapse = ", "),
         if (nzchar(base_source)) paste0(" (source: ", base_source, ")"))
}

# Writes the tables into a temporary folder of the cache, records their
# checksums and puts the folder in place when complete, so a folder of that
# name always holds a whole scenario. Another session may finish the same
# scenario first; its folder is then kept.
.vlm_publish_scenario <- function(target, smoking, shape, multipliers, record) {
  dir.create(dirname(target), recursive = TRUE, showWarnings = FALSE)
  staging <- tempfile(".writing-", tmpdir = dirname(target))
  on.exit(unlink(staging, recursive = TRUE), add = TRUE)
  split <- .vlm_write_scenario_tables(staging, smoking, shape, multipliers)
  record$`Split-Cohorts` <- if (length(split) == 0L) {
    "none"
  } else {
    paste(paste0(shape$cohort_start_years[split], "-", shape$cohort_end_years[split]),
          collapse = ", ")
  }
  record$Created <- format(Sys.time(), "%Y-%m-%d %H:%M:%S")
  write.dcf(as.data.frame(record, check.names = FALSE, stringsAsFactors = FALSE),
            file.path(staging, "scenario.dcf"), width = 10000L)
  .vlm_record_files(staging)
  .vlm_install_folder(staging, target)
}
