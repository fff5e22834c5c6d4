# Shared by the R benchmark scripts: memory readings of this R process and a
# population that covers the tables.

# A field of /proc/self/status (VmRSS, VmHWM) in MB.
status_mb <- function(field) {
  status <- readLines("/proc/self/status")
  kb <- as.numeric(gsub("[^0-9]", "", grep(paste0("^", field, ":"), status, value = TRUE)))
  kb / 1024
}

# Starts a new peak-RSS measurement (Linux: writing 5 to clear_refs resets VmHWM).
reset_peak_rss <- function() {
  invisible(tryCatch(writeLines("5", "/proc/self/clear_refs"), error = function(e) NULL))
}

# `n` persons of every race and sex code and every cohort window of tables of
# the given shape (get_data_shape()), the same for the same n.
population <- function(shape, n) {
  set.seed(1)
  codes <- expand.grid(race = seq_len(shape$num_races) - 1L,
                       sex = seq_len(shape$num_sexes) - 1L)
  codes <- codes[!(codes$race == 1L & codes$sex == 1L), ]
  # Rows picked by index, column by column: picking rows of a data frame
  # would make ten million row names, and leave the process that much larger.
  picked <- sample.int(nrow(codes), n, replace = TRUE)
  window <- sample.int(shape$num_cohorts, n, replace = TRUE)
  data.frame(race = codes$race[picked], sex = codes$sex[picked],
             birth_cohort = as.integer(shape$cohort_start_years[window]))
}

# ---- The machine's capacity ----
# What the machine gives `processes` independent R processes of n / processes
# persons each: every process prepares its persons, says it is ready and waits
# for the common start; each runs the one-thread vlm_simulate() of its share
# with cpd `cpd` on the default tables. The figure is the seconds from the
# common start to the end of the last. A script that uses it hands its
# "--capacity" arguments to capacity_process().

capacity_process <- function(n, folder, id, cpd = "none") {
  vlm <- new(VLMInterface)
  vlm$cpd_format <- "none"
  people <- population(vlm$get_data_shape(), n)
  vlm_simulate(vlm, people[seq_len(min(n, 1000L)), ], threads = 1)  # tables in the page cache
  file.create(file.path(folder, paste0("ready-", id)))
  while (!file.exists(file.path(folder, "go"))) Sys.sleep(0.005)
  vlm_simulate(vlm, people, threads = 1, cpd = cpd)
  writeLines(format(as.numeric(Sys.time()), digits = 17), file.path(folder, paste0("end-", id)))
}

capacity <- function(n, processes, script, cpd = "none") {
  folder <- tempfile("vlm-capacity-")
  dir.create(folder)
  on.exit(unlink(folder, recursive = TRUE))
  rscript <- file.path(R.home("bin"), "Rscript")
  libraries <- paste(normalizePath(.libPaths(), mustWork = FALSE), collapse = .Platform$path.sep)
  each <- as.integer(n %/% processes)
  for (id in seq_len(processes)) {
    system2(rscript, c(script, "--capacity", each, folder, id, cpd), wait = FALSE,
            env = paste0("R_LIBS=", libraries))
  }
  ready <- file.path(folder, paste0("ready-", seq_len(processes)))
  while (!all(file.exists(ready))) Sys.sleep(0.01)
  start <- as.numeric(Sys.time())
  file.create(file.path(folder, "go"))
  ends <- file.path(folder, paste0("end-", seq_len(processes)))
  while (!all(file.exists(ends))) Sys.sleep(0.01)
  Sys.sleep(0.05)  # the last line is written
  max(vapply(ends, function(f) as.numeric(readLines(f)), 0)) - start
}
