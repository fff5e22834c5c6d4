# print and summary methods of a paired comparison. Its 14 and more columns
# do not fit a console line, so print shows by default the differences the
# policy makes, under spanning labels, and names the columns it leaves out;
# over replicates, the cumulative differences with their 95% intervals.

# The compact view: column, upper label, label.
.vlm_compare_view <- data.frame(
  column = c("prevalence_base", "prevalence_scenario", "deaths_averted",
             "cumulative_deaths_averted", "life_years_gained", "cumulative_life_years_gained"),
  span = c("prevalence", "prevalence", "deaths averted", "deaths averted",
           "life-years gained", "life-years gained"),
  label = c("base", "scenario", "year", "cumulative", "year", "cumulative"),
  stringsAsFactors = FALSE
)

# The compact view over replicates: each cumulative difference beside its
# interval (shown as "lower to upper" in a column of its own).
.vlm_compare_interval_view <- data.frame(
  column = c("prevalence_base", "prevalence_scenario", "cumulative_deaths_averted",
             "cumulative_deaths_averted_interval", "cumulative_life_years_gained",
             "cumulative_life_years_gained_interval"),
  span = c("prevalence", "prevalence", "cumulative deaths averted", "cumulative deaths averted",
           "cumulative life-years gained", "cumulative life-years gained"),
  label = c("base", "scenario", "mean", "95% interval", "mean", "95% interval"),
  stringsAsFactors = FALSE
)

print.vlm_compare <- function(x, n = NULL, columns = c("compact", "all"), ...) {
  columns <- match.arg(columns)
  keys <- c(.vlm_group_columns(x), intersect("year", names(x)))
  intervals <- "cumulative_deaths_averted_lower" %in% names(x)
  rows <- as.data.frame(x)
  if (intervals) rows <- .vlm_with_interval_texts(rows)
  catalogue <- if (intervals) .vlm_compare_interval_view else .vlm_compare_view
  view <- catalogue[catalogue$column %in% names(rows), , drop = FALSE]
  hidden <- setdiff(names(x), c(keys, view$column))
  hidden <- hidden[!grepl("_(lower|upper)$", hidden)]
  header <- .vlm_compare_header(x)
  if (columns == "all" || nrow(view) < nrow(catalogue)) {
    return(.vlm_print_table(x, header, n = n, ...))
  }
  shown <- .vlm_rows_shown(n, nrow(x))
  .vlm_cat_comments(header)
  if (shown > 0L) {
    cat(.vlm_spanned_lines(rows[seq_len(shown), , drop = FALSE], c(keys, view$column),
                           c(rep("", length(keys)), view$span), c(keys, view$label)), sep = "\n")
  }
  footer <- c(.vlm_more_rows(nrow(x) - shown),
              if (length(hidden) > 0L) {
                c(paste0("Not shown: ", paste(hidden, collapse = ", "),
                         if (intervals) " (each difference with its _lower and _upper bound)"),
                  "print(x, columns = \"all\") shows every column")
              })
  .vlm_cat_comments(footer)
  invisible(x)
}

summary.vlm_compare <- function(object, ...) {
  .vlm_no_more_arguments(...)
  # The cumulative columns in to_year, under the names of what they add up.
  totals <- c(deaths_averted = "cumulative_deaths_averted",
              life_years_gained = "cumulative_life_years_gained",
              discounted_life_years_gained = "cumulative_discounted_life_years_gained")
  out <- .vlm_per_group(object, character(), function(g) {
    last <- nrow(g)
    row <- data.frame(from_year = g$year[1], to_year = g$year[last],
                      prevalence_base = g$prevalence_base[last],
                      prevalence_scenario = g$prevalence_scenario[last])
    for (name in names(totals)) {
      for (end in c("", "_lower", "_upper")) {
        column <- paste0(totals[[name]], end)
        if (column %in% names(g)) row[[paste0(name, end)]] <- g[[column]][last]
      }
    }
    row
  })
  .vlm_summary_table(out, object, paste("Comparison", .vlm_compare_runs_text(object)),
                     paste("prevalence in to_year; deaths averted and life-years gained",
                           "from from_year to to_year"))
}

# "lower to upper" columns beside the cumulative differences of replicates,
# each bound in four significant digits of its own.
.vlm_with_interval_texts <- function(rows) {
  bound <- function(v) {
    text <- formatC(v, format = "fg", digits = 4L, big.mark = ",")
    text[is.na(v)] <- "NA"
    trimws(text)
  }
  for (column in c("cumulative_deaths_averted", "cumulative_life_years_gained")) {
    rows[[paste0(column, "_interval")]] <- paste(bound(rows[[paste0(column, "_lower")]]), "to",
                                                 bound(rows[[paste0(column, "_upper")]]))
  }
  rows
}

.vlm_compare_header <- function(x) {
  first <- paste("Comparison", .vlm_compare_runs_text(x))
  population <- .vlm_population_text(attr(x, "population"))
  if (nzchar(population)) first <- paste0(first, ": ", population)
  segments <- attr(x, "segments")
  replicates <- attr(x, "replicates")
  extent <- c(if ("year" %in% names(x)) .vlm_grid_text(x$year, "year"),
              if (!is.null(segments)) paste(format(segments, big.mark = ","), "segments"),
              if (!is.null(replicates) && replicates > 1L) {
                paste(format(replicates, big.mark = ","), "replicates (means, 95% intervals)")
              })
  c(first, paste(c(extent, .vlm_groups_text(x)), collapse = "; "), .vlm_scaling_text(x))
}

# How the counts were weighted, scaled and discounted, or nothing.
.vlm_scaling_text <- function(x) {
  scaled <- attr(x, "scaled")
  discount <- attr(x, "discount")
  parts <- c(if (isTRUE(attr(x, "weighted"))) "persons weighted by persons$weight",
             if (!is.null(scaled)) {
               paste("counts scaled to", format(scaled, big.mark = ",", scientific = FALSE),
                     "people")
             },
             if (!is.null(discount)) {
               sprintf("life-years discounted at %s%% a year from %d",
                       format(100 * discount[["rate"]]), as.integer(discount[["year"]]))
             })
  if (length(parts) == 0L) return(character())
  paste0(toupper(substr(parts[1], 1L, 1L)), substring(paste(parts, collapse = "; "), 2L))
}

.vlm_compare_runs_text <- function(x) {
  runs <- attr(x, "runs")
  if (is.null(runs)) runs <- c(base = "Base", scenario = "Scenario")
  paste0("of \"", runs[["scenario"]], "\" against \"", runs[["base"]], "\"")
}
