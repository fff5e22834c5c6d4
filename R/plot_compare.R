# Plot of a comparison: prevalence of both runs over calendar years, and the
# cumulative deaths averted and life-years gained, in three panels (a row of
# three for each facet when groups would crowd them). Colours tell the groups,
# line types the runs, each in a legend of its own.

vlm_plot_compare <- function(x, engine = c("base", "ggplot2"), main = NULL) {
  engine <- .vlm_plot_engine(engine)
  if (!inherits(x, "vlm_compare")) {
    stop("x must be the result of vlm_compare()", call. = FALSE)
  }
  if (nrow(x) == 0L) {
    stop("x has no rows to plot: the comparison counted no persons or no years", call. = FALSE)
  }
  out <- .vlm_render(.vlm_compare_figure(x, main), engine)
  if (engine == "ggplot2") out else invisible(x)
}

.vlm_compare_measures <- c(prevalence = "Smoking prevalence (%)",
                           deaths = "Deaths averted, cumulative",
                           life_years = "Life-years gained, cumulative")

.vlm_compare_figure <- function(x, main = NULL) {
  runs <- attr(x, "runs")
  if (is.null(runs)) runs <- c(base = "Base", scenario = "Scenario")
  if (is.null(main)) main <- .vlm_compare_title(runs)
  layout <- .vlm_group_layout(x, lines = length(runs))
  part <- function(measure, y, run = NA_character_) {
    .vlm_figure_data(x$year, y, layout$colour, layout$facet, .vlm_compare_measures[[measure]],
                   linetype = run, runs = unname(runs))
  }
  data <- rbind(part("prevalence", 100 * x$prevalence_base, runs[["base"]]),
                part("prevalence", 100 * x$prevalence_scenario, runs[["scenario"]]),
                part("deaths", x$cumulative_deaths_averted),
                part("life_years", x$cumulative_life_years_gained))
  data$row <- factor(as.character(data$row), levels = unname(.vlm_compare_measures))
  list(data = data, colours = .vlm_group_colours(levels(layout$colour)),
       colour_title = layout$colour_title, linetypes = .vlm_run_linetypes(unname(runs)),
       linetype_title = "Run", title = main, subtitle = .vlm_plot_subtitle(x), xlab = "Year",
       ylab = c("Current smokers (%)", "Deaths averted", "Life-years gained"))
}

.vlm_compare_title <- function(runs) {
  scenario <- if (runs[["scenario"]] == "Scenario") "Scenario" else
    paste0("Scenario \"", runs[["scenario"]], "\"")
  base <- if (runs[["base"]] == "Base") "base" else paste0("\"", runs[["base"]], "\"")
  paste(scenario, "against", base)
}
