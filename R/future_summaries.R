# Summaries of runs on future workers that add across segments: each segment is
# summarised where it ran and only the counts travel back.

# Prevalence counts by age or calendar year: summarise counts one segment with
# vlm_prevalence(), combine adds the counts of all segments and gives the
# table vlm_prevalence() gives for the whole result.
vlm_prevalence_pair <- function(by = c("age", "year"), ages = NULL, years = NULL, group = "sex",
                                race = NULL, sex = NULL, birth_cohort = NULL) {
  by <- match.arg(by)
  if (by == "year" && is.null(years)) {
    stop("give years: every segment must count the same calendar years", call. = FALSE)
  }
  grid <- .vlm_whole_numbers(if (by == "year") years else if (is.null(ages)) 0:99 else ages, by)
  if (anyDuplicated(grid)) stop("each ", by, " may be given once", call. = FALSE)
  list(
    summarise = function(results) {
      vlm_prevalence(results, by = by, ages = ages, years = years, group = group, race = race,
                     sex = sex, birth_cohort = birth_cohort)
    },
    combine = function(parts) .vlm_add_prevalence(parts, by, grid)
  )
}

.vlm_add_prevalence <- function(parts, by, grid) {
  all <- do.call(rbind, parts)
  counts <- c("alive", "never", "current", "former")
  group <- setdiff(names(all), c(by, counts, "prevalence"))
  population <- .vlm_merge_populations(lapply(parts, attr, "population"))
  if (nrow(all) == 0L) return(structure(parts[[1]], population = population))
  build <- function(rows) {
    sums <- rowsum(as.matrix(all[rows, counts]), match(all[[by]][rows], grid))
    out <- data.frame(grid[as.integer(rownames(sums))], unname(sums))
    names(out) <- c(by, counts)
    out$prevalence <- ifelse(out$alive > 0, out$current / out$alive, NA_real_)
    out
  }
  out <- .vlm_bind_groups(.vlm_groups(all, group), build)
  structure(out, class = c("vlm_prevalence", "data.frame"), by = by, population = population)
}
