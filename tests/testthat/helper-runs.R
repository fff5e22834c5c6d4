# Helpers for the run tests: engines on the fixture tables, generated table
# variants and reading the output files of file runs.

# An engine on fixture tables that runs on one thread (no automatic segments).
run_engine <- function(name = "tiny", cpd_format = "sparse") {
  vlm <- fixture_engine(name)
  vlm$num_threads <- 1L
  vlm$cpd_format <- cpd_format
  vlm
}

persons <- function(race = 0L, sex = 0L, birth_cohort = 1950L) {
  data.frame(race = as.integer(race), sex = as.integer(sex),
             birth_cohort = as.integer(birth_cohort))
}

# A copy of the tiny tables in a fresh folder, changed by `edit(folder)`.
edited_tiny_tables <- function(edit) {
  folder <- tempfile("tables_")
  dir.create(folder)
  file.copy(file.path(fixture_folder("tiny"), c("smok", "mort")), folder, recursive = TRUE)
  edit(folder)
  folder
}

# Appends rows to a table file: `rows(lines)` derives them from its data lines.
append_rows <- function(path, rows) {
  lines <- readLines(path)
  writeLines(c(lines, rows(lines[-1])), path)
}

# The tiny tables with a third sex (a copy of sex 1) in every table.
three_sex_tables <- function() {
  edited_tiny_tables(function(folder) {
    for (file in c("smok/initiation.csv", "smok/cessation.csv", "smok/cpd.csv", "mort/acm.csv")) {
      append_rows(file.path(folder, file), function(data) sub("^1,", "2,", grep("^1,", data, value = TRUE)))
    }
  })
}

# The tiny tables with CPD rows for a cohort the initiation table does not have.
extra_cpd_cohort_tables <- function() {
  edited_tiny_tables(function(folder) {
    append_rows(file.path(folder, "smok/cpd.csv"), function(data) {
      c("0,1960,1960,10,0,1", "1,1960,1960,10,0,1")
    })
  })
}

# The person fields (race, sex, year of birth, initiation, cessation and death
# ages) of the data lines between <RUN> and </RUN>, as an integer data frame.
data_lines <- function(path) {
  lines <- readLines(path)
  body <- lines[seq(match("<RUN>", lines) + 1L, match("</RUN>", lines) - 1L)]
  fields <- strsplit(body, ";", fixed = TRUE)
  columns <- c("race", "sex", "birth_cohort", "smoking_initiation_age",
               "smoking_cessation_age", "age_at_death")
  values <- lapply(seq_along(columns), function(i) {
    vapply(fields, function(f) as.integer(f[[i]]), 0L)
  })
  as.data.frame(stats::setNames(values, columns))
}

history_columns <- c("smoking_initiation_age", "smoking_cessation_age", "age_at_death")

# The value of `expr`, without the [INFO] lines it prints.
quiet <- function(expr) {
  utils::capture.output(value <- expr)
  value
}

# The run folders and segment files runs left in `folder`.
run_leftovers <- function(folder) {
  list.files(folder, pattern = "^(vlm_run_|vlm_segment_)")
}

# A folder on a tmpfs of `size` that fills up, mounted when the tests run as
# root and unmounted when the calling test ends; the test is skipped otherwise.
local_small_disk <- function(size = "2m", env = parent.frame()) {
  testthat::skip_on_os(c("windows", "mac"))
  if (!identical(Sys.info()[["effective_user"]], "root")) {
    testthat::skip("a full disk is made with a small tmpfs, which only root may mount")
  }
  folder <- tempfile("small_disk_")
  dir.create(folder)
  status <- system2("mount", c("-t", "tmpfs", "-o", paste0("size=", size), "tmpfs", folder),
                    stdout = FALSE, stderr = FALSE)
  if (!identical(status, 0L)) {
    unlink(folder, recursive = TRUE)
    testthat::skip("a small tmpfs could not be mounted")
  }
  do.call(on.exit, list(bquote({
    system2("umount", c("-l", .(folder)))
    unlink(.(folder), recursive = TRUE)
  }), TRUE, FALSE), envir = env)
  folder
}
