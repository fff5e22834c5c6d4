# Cigarettes per day: reading the texts of the cigarettes_per_day column and
# their mean by age among current smokers.

vlm_parse_cpd <- function(cpd, initiation_age = NULL, format = c("auto", "sparse", "legacy")) {
  format <- match.arg(format)
  if (.vlm_is_results(cpd) || (is.list(cpd) && is.data.frame(cpd$results))) {
    if (!is.null(initiation_age)) {
      stop("initiation_age is taken from the results; do not give it", call. = FALSE)
    }
    res <- .vlm_results(cpd)
    .vlm_require_cpd(res)
    cpd <- res$cpd
    initiation_age <- res$init
  }
  if (!is.character(cpd)) stop("cpd must be a character vector or run results", call. = FALSE)
  .vlm_parse_cpd_texts(cpd, initiation_age, format)
}

.vlm_require_cpd <- function(res) {
  if (nrow(res) > 0L && all(is.na(res$cpd))) {
    stop("The results have no cigarettes_per_day column (the run used cpd_format ",
         "\"none\")", call. = FALSE)
  }
}

.vlm_parse_cpd_texts <- function(cpd, initiation_age, format) {
  texts <- ifelse(is.na(cpd), "", cpd)
  pieces <- strsplit(texts, ", ", fixed = TRUE)
  counts <- lengths(pieces)
  person <- rep(seq_along(texts), counts)
  values <- unlist(pieces, use.names = FALSE)
  if (format == "auto") {
    format <- if (any(grepl("(", values, fixed = TRUE))) "legacy" else "sparse"
  }
  pattern <- if (format == "legacy") "^(-?[0-9]+) [(](-?[0-9]+)[)]$" else "^-?[0-9]+$"
  bad <- !grepl(pattern, values)
  if (any(bad)) {
    stop("Cannot read \"", values[bad][1], "\" in the cigarettes per day text of row ",
         person[bad][1], " as the ", format, " encoding", call. = FALSE)
  }
  if (format == "legacy") {
    age <- as.integer(sub(pattern, "\\1", values))
    value <- as.numeric(sub(pattern, "\\2", values))
  } else {
    if (length(values) > 0L &&
        (is.null(initiation_age) || !(length(initiation_age) %in% c(1L, length(texts))))) {
      stop("The sparse encoding needs initiation_age: one per text (the ",
           "smoking_initiation_age column)", call. = FALSE)
    }
    start <- rep_len(as.integer(initiation_age), length(texts))
    if (length(start) == 0L) start <- rep(NA_integer_, length(texts))
    unknown <- counts > 0L & (is.na(start) | start == -999L)
    if (any(unknown)) {
      stop("Row ", which(unknown)[1], " has cigarettes per day but no initiation age",
           call. = FALSE)
    }
    age <- start[person] + sequence(counts) - 1L
    value <- as.numeric(values)
  }
  data.frame(person = person, age = age, cpd = value)
}

vlm_cpd_by_age <- function(results, ages = 0:99, group = "sex", race = NULL, sex = NULL,
                           birth_cohort = NULL) {
  res <- .vlm_results(results, race = race, sex = sex, birth_cohort = birth_cohort)
  group <- .vlm_check_group(group, res)
  grid <- .vlm_whole_numbers(ages, "ages")
  # Current smokers at the entry's age: not yet quit, alive, within the run.
  years <- .vlm_smoking_years(.vlm_histories_of(results), res)
  keep <- years$age %in% grid
  long <- data.frame(person = years$row[keep], age = years$age[keep],
                     cpd = as.numeric(years$cpd[keep]))

  groups <- .vlm_groups(res, group)
  person_group <- integer(nrow(res))
  for (k in seq_along(groups)) person_group[groups[[k]]$rows] <- k
  entries <- split(seq_len(nrow(long)),
                   factor(person_group[long$person], levels = seq_along(groups)))
  build <- function(rows) {
    mine <- if (length(rows) > 0L) entries[[person_group[rows[1]]]] else integer()
    slot <- match(long$age[mine], grid)
    smokers <- tabulate(slot, nbins = length(grid))
    total <- numeric(length(grid))
    sums <- rowsum(long$cpd[mine], slot)
    total[as.integer(rownames(sums))] <- sums[, 1]
    data.frame(age = grid, smokers = smokers,
               mean_cpd = ifelse(smokers > 0, total / smokers, NA_real_))
  }
  out <- .vlm_bind_groups(groups, build)
  structure(out, class = c("vlm_cpd_by_age", "data.frame"),
            population = .vlm_population(res, results))
}
