# print and summary methods of a paired comparison. Its 13 and more columns
# do not fit a console line, so print shows by default the differences the
# policy makes, under spanning labels, and names the columns it leaves out.

# The compact view: column, upper label, label.
.vlm_compare_view <- data.frame(
  column = c("prevalence_base", "prevalence_scenario", "deaths_averted",
             "cumulative_deaths_averted", "life_years_gained", "cumulative_life_years_gained"),
  span = c("prevalence", "prevalence", "deaths averted", "deaths averted",
           "life-years gained", "life-years gained"),
  label = c("base", "scenario", "year", "cumulative", "year", "cumulative"),
  stringsAsFactors = FALSE
)

print.vlm_compare <- function(x, n = NULL, columns = c("compact", "all"), ...) {
  columns <- match.arg(columns)
  keys <- c(.vlm_group_columns(x), intersect("year", names(x)))
  view <- .vlm_compare_view[.vlm_compare_view$column %in% names(x), , drop = FALSE]
  hidden <- setdiff(names(x), c(keys, view$column))
  header <- .vlm_compare_header(x)
  if (columns == "all" || nrow(view) < nrow(.vlm_compare_view)) {
    return(.vlm_print_table(x, header, n = n, ...))
  }
  shown <- .vlm_rows_shown(n, nrow(x))
  .vlm_cat_comments(header)
  if (shown > 0L) {
    rows <- as.data.frame(x)[seq_len(shown), , drop = FALSE]
    cat(.vlm_spanned_lines(rows, c(keys, view$column), c(rep("", length(keys)), view$span),
                           c(keys, view$label)), sep = "\n")
  }
  footer <- c(.vlm_more_rows(nrow(x) - shown),
              if (length(hidden) > 0L) {
                c(paste("Not shown:", paste(hidden, collapse = ", ")),
                  "print(x, columns = \"all\") shows every column")
              })
  .vlm_cat_comments(footer)
  invisible(x)
}

summary.vlm_compare <- function(object, ...) {
  .vlm_no_more_arguments(...)
  out <- .vlm_per_group(object, character(), function(g) {
    last <- nrow(g)
    data.frame(from_year = g$year[1], to_year = g$year[last],
               prevalence_base = g$prevalence_base[last],
               prevalence_scenario = g$prevalence_scenario[last],
               deaths_averted = g$cumulative_deaths_averted[last],
               life_years_gained = g$cumulative_life_years_gained[last])
  })
  .vlm_summary_table(out, object, paste("Comparison", .vlm_compare_runs_text(object)),
                     paste("prevalence in to_year; deaths averted and life-years gained",
                           "from from_year to to_year"))
}

.vlm_compare_header <- function(x) {
  first <- paste("Comparison", .vlm_compare_runs_text(x))
  population <- .vlm_population_text(attr(x, "population"))
  if (nzchar(population)) first <- paste0(first, ": ", population)
  segments <- attr(x, "segments")
  extent <- c(if ("year" %in% names(x)) .vlm_grid_text(x$year, "year"),
              if (!is.null(segments)) paste(format(segments, big.mark = ","), "segments"))
  c(first, paste(c(extent, .vlm_groups_text(x)), collapse = "; "))
}

.vlm_compare_runs_text <- function(x) {
  runs <- attr(x, "runs")
  if (is.null(runs)) runs <- c(base = "Base", scenario = "Scenario")
  paste0("of \"", runs[["scenario"]], "\" against \"", runs[["base"]], "\"")
}
