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
  picked <- codes[sample.int(nrow(codes), n, replace = TRUE), ]
  window <- sample.int(shape$num_cohorts, n, replace = TRUE)
  data.frame(race = picked$race, sex = picked$sex,
             birth_cohort = as.integer(shape$cohort_start_years[window]))
}
