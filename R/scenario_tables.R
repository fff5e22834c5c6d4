# The smoking tables of a scenario: the initiation, cessation and
# cigarettes-per-day tables of an engine object read into full grids of the
# values the engine stores, initiation and cessation probabilities multiplied
# from a calendar year on, cohorts that the change cuts through split into
# single birth years, and the three tables written in the CSV layout.
#
# Cell texts are read into values by the engine's own reading (-1 where a
# table has no data), and every value is written in the fewest characters that
# the loaders read back to the same double: what the change leaves alone loads
# into exactly the doubles of the base, and what it changes into exactly the
# products computed here. The grids span the dimensions the engine loaded
# (get_data_shape), and every race, sex and age gets a row, so the CSV loader
# finds the same dimensions again whatever the layout of the base.

# The longest header the engine's table reader holds. The rows after it are
# read in a buffer sized from the header, which rows of such texts always fit.
.vlm_table_line_limit <- 2999L

# Lines as the loaders see them: a UTF-8 byte-order mark passed over, each line
# cut at its first carriage return.
.vlm_table_lines <- function(path) {
  lines <- readLines(path, warn = FALSE, encoding = "bytes")
  lines[1] <- sub("^\xef\xbb\xbf", "", lines[1], useBytes = TRUE)
  sub("\r.*$", "", lines, useBytes = TRUE)
}

# Fields split the way the loaders split them: runs of commas are one separator
# and an empty field does not exist.
.vlm_table_fields <- function(lines) {
  lapply(strsplit(lines, ",", fixed = TRUE), function(f) f[nzchar(f)])
}

# The first `n` fields of each line as a matrix (one row per line).
.vlm_field_matrix <- function(fields, n, path) {
  short <- lengths(fields) < n
  if (any(short)) {
    stop("Cannot read table ", path, ": a data row has fewer than ", n, " fields",
         call. = FALSE)
  }
  matrix(unlist(lapply(fields, `[`, seq_len(n)), use.names = FALSE), ncol = n, byrow = TRUE)
}

# atoi and atof: the leading number of a text, 0 when there is none.
.vlm_leading_integer <- function(x) {
  m <- regmatches(x, regexpr("^[[:space:]]*[+-]?[0-9]+", x))
  out <- integer(length(x))
  out[grepl("^[[:space:]]*[+-]?[0-9]+", x)] <- as.integer(m)
  out
}

.vlm_is_csv_path <- function(path) grepl("[.][Cc][Ss][Vv]$", path)

# The data rows of a table file as split fields, and whether they carry a race
# column. CSV: the rows after the header; legacy: the rows after line
# `skip_after + L`, where line 1 names L, the line of the dimensions.
.vlm_table_rows <- function(path, skip_after) {
  lines <- .vlm_table_lines(path)
  if (.vlm_is_csv_path(path)) {
    first <- .vlm_table_fields(lines[1])[[1]][1]
    race_column <- identical(toupper(first), "RACE")
    rows <- lines[-1]
  } else {
    dims_line <- .vlm_leading_integer(.vlm_table_fields(lines[1])[[1]][1])
    race_column <- TRUE
    rows <- lines[-seq_len(dims_line + skip_after)]
  }
  rows <- rows[!grepl("^[ \t]*$", rows)]
  list(fields = .vlm_table_fields(rows), race_column = race_column)
}

# Cells of an initiation or cessation table as the engine stores them: an array
# [race, sex, cohort, age] over the engine's dimensions, -1 where no row gives
# a value.
.vlm_read_rate_cells <- function(path, shape, ages) {
  table <- .vlm_table_rows(path, skip_after = 1L)
  lead <- if (table$race_column) 3L else 2L
  cohorts <- shape$num_cohorts
  m <- .vlm_field_matrix(table$fields, lead + cohorts, path)
  race <- if (table$race_column) .vlm_leading_integer(m[, 1]) else integer(nrow(m))
  sex <- .vlm_leading_integer(m[, lead - 1L])
  age <- .vlm_leading_integer(m[, lead])
  cells <- array(".", c(shape$num_races, shape$num_sexes, cohorts, length(ages)))
  at <- cbind(rep(race + 1L, cohorts), rep(sex + 1L, cohorts),
              rep(seq_len(cohorts), each = nrow(m)), rep(age - ages[1] + 1L, cohorts))
  # Assignment runs in row order, so a later row for a cell wins, as in the loader.
  cells[at] <- m[, lead + seq_len(cohorts)]
  array(table_cell_values(cells), dim(cells))
}

# Cells of the cigarettes-per-day table as the engine stores them: an array
# [race, sex, cohort, age, category], -1 where no row gives a value. Rows whose
# cohort is none of the initiation table's are skipped and a "." leaves its
# cell as it was, as in the loader.
.vlm_read_cpd_cells <- function(path, shape) {
  table <- .vlm_table_rows(path, skip_after = 0L)
  lead <- if (table$race_column) 5L else 4L
  k <- shape$num_intensity_groups
  ages <- seq(shape$cpd_ages$min, shape$cpd_ages$max)
  m <- .vlm_field_matrix(table$fields, lead + k, path)
  race <- if (table$race_column) .vlm_leading_integer(m[, 1]) else integer(nrow(m))
  start <- .vlm_leading_integer(m[, lead - 2L])
  end <- .vlm_leading_integer(m[, lead - 1L])
  cohort <- match(paste(start, end), paste(shape$cohort_start_years, shape$cohort_end_years))
  cells <- array(NA_character_, c(shape$num_races, shape$num_sexes, shape$num_cohorts,
                                  length(ages), k))
  rows <- which(!is.na(cohort))
  sex <- .vlm_leading_integer(m[rows, lead - 3L])
  age <- .vlm_leading_integer(m[rows, lead])
  for (j in seq_len(k)) {
    value <- m[rows, lead + j]
    given <- value != "."
    at <- cbind(race[rows] + 1L, sex + 1L, cohort[rows], age - ages[1] + 1L, j)[given, ,
                                                                                 drop = FALSE]
    cells[at] <- value[given]
  }
  array(table_cell_values(cells), dim(cells))
}

# Single birth years of the engine's cohorts, and the cohort of each.
.vlm_birth_years <- function(shape) {
  spans <- shape$cohort_end_years - shape$cohort_start_years + 1L
  list(year = unlist(Map(seq, shape$cohort_start_years, shape$cohort_end_years),
                     use.names = FALSE),
       cohort = rep(seq_len(shape$num_cohorts), spans))
}

# The multiplier of every cell of a table, an array [sex, birth year, age] over
# the single birth years, NA where the change does not reach (calendar year
# birth year + age before from_year); NULL when the table is not changed.
.vlm_multipliers <- function(change, what, shape, ages, from_year) {
  if (is.null(change)) return(NULL)
  births <- .vlm_birth_years(shape)$year
  sexes <- seq_len(shape$num_sexes) - 1L
  grid <- expand.grid(sex = sexes, birth = births, age = ages)
  year <- grid$birth + grid$age
  reached <- if (is.null(from_year)) rep(TRUE, length(year)) else year >= from_year
  values <- rep(NA_real_, length(year))
  if (is.function(change)) {
    cells <- sum(reached)
    got <- tryCatch(change(grid$sex[reached], grid$age[reached], year[reached]),
                    error = function(e) {
                      stop(what, " multiplier function failed: ", conditionMessage(e),
                           call. = FALSE)
                    })
    if (!is.numeric(got) || length(got) != cells) {
      stop(what, " multiplier function must return one number per cell; for ", cells,
           " cells it returned ",
           if (is.numeric(got)) paste("a numeric vector of length", length(got)) else
             paste("an object of class", class(got)[1]),
           call. = FALSE)
    }
    bad <- is.na(got) | !is.finite(got) | got < 0
    if (any(bad)) {
      i <- which(reached)[which(bad)[1]]
      stop(what, " multiplier function must return finite numbers, 0 or above; it gave ",
           got[which(bad)[1]], " for sex ", grid$sex[i], ", age ", grid$age[i], ", year ",
           year[i], call. = FALSE)
    }
    values[reached] <- as.numeric(got)
  } else {
    values[reached] <- change
  }
  array(values, c(length(sexes), length(births), length(ages)))
}

# Cells over single birth years [race, sex, birth year, age] with the
# multipliers applied: a cell with data gets min(1, p * m); cells without data
# (-1) and cells the change does not reach keep their value.
.vlm_changed_cells <- function(cells, multipliers, births) {
  by_year <- cells[, , births$cohort, , drop = FALSE]
  if (is.null(multipliers)) return(by_year)
  races <- dim(cells)[1]
  m <- rep(as.vector(multipliers), each = races)
  reached <- !is.na(m) & by_year >= 0
  by_year[reached] <- pmin(1, by_year[reached] * m[reached])
  by_year
}

# The cohorts of the scenario: a cohort stays whole when the changed tables are
# the same for all its birth years, and is split into single years otherwise.
# Returns the birth-year index that stands for each new cohort, and its years.
.vlm_scenario_cohorts <- function(shape, births, initiation, cessation) {
  same_columns <- function(cells, years) {
    first <- cells[, , years[1], , drop = FALSE]
    all(vapply(years[-1], function(y) {
      identical(cells[, , y, , drop = FALSE], first, num.eq = FALSE)
    }, logical(1)))
  }
  keep <- vapply(seq_len(shape$num_cohorts), function(c) {
    years <- which(births$cohort == c)
    length(years) == 1L || (same_columns(initiation, years) && same_columns(cessation, years))
  }, logical(1))
  columns <- unlist(lapply(seq_len(shape$num_cohorts), function(c) {
    years <- which(births$cohort == c)
    if (keep[c]) years[1] else years
  }), use.names = FALSE)
  whole <- keep[births$cohort[columns]]
  cohort <- births$cohort[columns]
  list(column = columns, cohort = cohort,
       start = ifelse(whole, shape$cohort_start_years[cohort], births$year[columns]),
       end = ifelse(whole, shape$cohort_end_years[cohort], births$year[columns]),
       split = unique(cohort[!whole]))
}

# Writes the header and the rows to `path`, refusing a header the engine could
# not read.
.vlm_write_table <- function(path, header, rows, what) {
  header <- paste(header, collapse = ",")
  if (nchar(header, type = "bytes") > .vlm_table_line_limit) {
    stop("The scenario's ", what, " table would have a line of ", nchar(header, type = "bytes"),
         " characters; the engine reads lines of at most ", .vlm_table_line_limit,
         call. = FALSE)
  }
  dir.create(dirname(path), recursive = TRUE, showWarnings = FALSE)
  con <- file(path, open = "wb")
  on.exit(close(con))
  writeLines(c(header, rows), con, sep = "\n", useBytes = TRUE)
}

# Rows of a full grid: the leading code columns (`codes`, a list) and the
# cells as a matrix with one row per grid row, each cell in the fewest
# characters that read back to its value.
.vlm_grid_rows <- function(codes, values) {
  codes <- matrix(as.integer(unlist(codes, use.names = FALSE)), ncol = length(codes))
  table_rows(codes, matrix(as.numeric(values), nrow = nrow(codes)))
}

# Initiation or cessation table: one column per cohort ("YYYY" or
# "YYYY-YYYY"), one row per race, sex and age.
.vlm_write_rate_table <- function(path, cells, cohorts, ages, what) {
  d <- dim(cells)
  labels <- ifelse(cohorts$start == cohorts$end, cohorts$start,
                   paste0(cohorts$start, "-", cohorts$end))
  values <- matrix(aperm(cells, c(4L, 2L, 1L, 3L)), ncol = d[3])
  codes <- list(rep(seq_len(d[1]) - 1L, each = d[2] * d[4]),
                rep(rep(seq_len(d[2]) - 1L, each = d[4]), d[1]),
                rep(ages, d[1] * d[2]))
  .vlm_write_table(path, c("RACE", "SEX", "AGE", labels), .vlm_grid_rows(codes, values), what)
}

# Cigarettes-per-day table: one row per race, sex, cohort and age.
.vlm_write_cpd_table <- function(path, cells, cohorts, ages) {
  d <- dim(cells)
  values <- matrix(aperm(cells, c(4L, 3L, 2L, 1L, 5L)), ncol = d[5])
  inner <- d[4] * d[3]
  codes <- list(rep(seq_len(d[1]) - 1L, each = d[2] * inner),
                rep(rep(seq_len(d[2]) - 1L, each = inner), d[1]),
                rep(rep(cohorts$start, each = d[4]), d[1] * d[2]),
                rep(rep(cohorts$end, each = d[4]), d[1] * d[2]),
                rep(ages, d[1] * d[2] * d[3]))
  header <- c("RACE", "SEX", "START_YOB", "END_YOB", "AGE", paste0("CAT", seq_len(d[5])))
  .vlm_write_table(path, header, .vlm_grid_rows(codes, values), "cigarettes-per-day")
}

# Reads the base tables, applies both multiplier arrays and writes the three
# smoking tables under `folder` (smok/initiation.csv, smok/cessation.csv,
# smok/cpd.csv). Returns the cohorts that were split.
.vlm_write_scenario_tables <- function(folder, paths, shape, multipliers) {
  files <- .vlm_smok_files
  names(files) <- c("initiation", "cessation", "cpd")
  ages <- list(initiation = seq(shape$initiation_ages$min, shape$initiation_ages$max),
               cessation = seq(shape$cessation_ages$min, shape$cessation_ages$max))
  births <- .vlm_birth_years(shape)
  changed <- lapply(c(initiation = "initiation", cessation = "cessation"), function(what) {
    cells <- .vlm_read_rate_cells(paths[[what]], shape, ages[[what]])
    .vlm_changed_cells(cells, multipliers[[what]], births)
  })
  cohorts <- .vlm_scenario_cohorts(shape, births, changed$initiation, changed$cessation)
  for (what in names(changed)) {
    .vlm_write_rate_table(file.path(folder, files[[what]]),
                          changed[[what]][, , cohorts$column, , drop = FALSE], cohorts,
                          ages[[what]], what)
  }
  cpd <- .vlm_read_cpd_cells(paths[["cpd"]], shape)
  .vlm_write_cpd_table(file.path(folder, files[["cpd"]]),
                       cpd[, , cohorts$cohort, , , drop = FALSE], cohorts,
                       seq(shape$cpd_ages$min, shape$cpd_ages$max))
  cohorts$split
}
