# Plot of a comparison: prevalence of both runs over calendar years, and the
# cumulative deaths averted and life-years gained, in three panels.

vlm_plot_compare <- function(x, engine = c("base", "ggplot2")) {
  engine <- .vlm_plot_engine(engine)
  if (!inherits(x, "vlm_compare")) {
    stop("x must be the result of vlm_compare()", call. = FALSE)
  }
  if (nrow(x) == 0L) {
    stop("x has no rows to plot: the comparison counted no persons or no years", call. = FALSE)
  }
  groups <- .vlm_series_labels(x, c("race", "sex", "birth_cohort", "age_group"))
  runs <- function(run) if (all(groups == "All persons")) run else paste0(groups, " (", run, ")")
  panel <- function(title, value, series) {
    data.frame(panel = rep(title, nrow(x)), year = x$year, value = value, series = series,
               stringsAsFactors = FALSE)
  }
  titles <- c("Smoking prevalence (%)", "Deaths averted, cumulative",
              "Life-years gained, cumulative")
  panels <- list(
    rbind(panel(titles[1], 100 * x$prevalence_base, runs("Base")),
          panel(titles[1], 100 * x$prevalence_scenario, runs("Scenario"))),
    panel(titles[2], x$cumulative_deaths_averted, groups),
    panel(titles[3], x$cumulative_life_years_gained, groups)
  )
  if (engine == "ggplot2") {
    data <- do.call(rbind, panels)
    data$panel <- factor(data$panel, levels = titles)
    data$series <- factor(data$series, levels = unique(data$series))
    aes <- do.call(ggplot2::aes, lapply(list(x = "year", y = "value", colour = "series"),
                                        as.name))
    return(ggplot2::ggplot(data, aes) + ggplot2::geom_line(na.rm = TRUE) +
             ggplot2::facet_wrap("panel", scales = "free_y") +
             ggplot2::labs(x = "Year", y = NULL, colour = NULL))
  }
  old <- graphics::par(mfrow = c(1L, 3L))
  on.exit(graphics::par(old))
  ylabs <- c("Current smokers (%)", "Deaths averted", "Life-years gained")
  for (k in seq_along(panels)) {
    .vlm_draw_lines(panels[[k]], "year", "value", panels[[k]]$series, "base", titles[k],
                    "Year", ylabs[k])
  }
  invisible(x)
}
