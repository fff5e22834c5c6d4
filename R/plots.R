# Plotting companions of the result helpers: base graphics by default, ggplot2
# when it is installed and asked for. Each builds a plot description (see
# plot_render.R) from its summary.

vlm_plot_prevalence <- function(x, ..., engine = c("base", "ggplot2"), main = NULL) {
  engine <- .vlm_plot_engine(engine)
  x <- .vlm_summary_for_plot(x, "vlm_prevalence", vlm_prevalence, ...)
  out <- .vlm_render(.vlm_prevalence_figure(x, main), engine)
  if (engine == "ggplot2") out else invisible(x)
}

vlm_plot_ages <- function(x, ..., engine = c("base", "ggplot2"), main = NULL) {
  engine <- .vlm_plot_engine(engine)
  x <- .vlm_summary_for_plot(x, "vlm_ages", vlm_initiation_ages, ...)
  event <- .vlm_ages_event(x)
  if (is.null(main)) main <- paste("Age at", event)
  ylab <- if (event == "initiation") "Persons (%)" else "Ever smokers (%)"
  out <- .vlm_render(.vlm_lines_figure(x, x$age, 100 * x$proportion, main, "Age", ylab), engine)
  if (engine == "ggplot2") out else invisible(x)
}

vlm_plot_survival <- function(x, ..., engine = c("base", "ggplot2"), main = NULL) {
  engine <- .vlm_plot_engine(engine)
  x <- .vlm_summary_for_plot(x, "vlm_survival", vlm_survival, ...)
  out <- .vlm_render(.vlm_survival_figure(x, main), engine)
  if (engine == "ggplot2") out else invisible(x)
}

vlm_plot_cpd_by_age <- function(x, ..., engine = c("base", "ggplot2"), main = NULL) {
  engine <- .vlm_plot_engine(engine)
  x <- .vlm_summary_for_plot(x, "vlm_cpd_by_age", vlm_cpd_by_age, ...)
  if (is.null(main)) main <- "Cigarettes per day of current smokers"
  out <- .vlm_render(.vlm_lines_figure(x, x$age, x$mean_cpd, main, "Age",
                                     "Mean cigarettes per day"), engine)
  if (engine == "ggplot2") out else invisible(x)
}

# Two panels: prevalence by age and sex, survival by smoking status.
vlm_plot_overview <- function(results, file = NULL, from_age = 40L, race = NULL, sex = NULL,
                              birth_cohort = NULL, width = 1200, height = 550) {
  prevalence <- vlm_prevalence(results, group = c("sex", "birth_cohort"), race = race,
                               sex = sex, birth_cohort = birth_cohort)
  survival <- vlm_survival(results, from_age = from_age, group = NULL, race = race,
                           sex = sex, birth_cohort = birth_cohort)
  if (!is.null(file)) {
    args <- list(file, width = width, height = height, res = 110)
    if (capabilities("cairo")) args$type <- "cairo"
    do.call(grDevices::png, args)
    on.exit(grDevices::dev.off(), add = TRUE)
  }
  old <- graphics::par(mfrow = c(1L, 2L))
  on.exit(graphics::par(old), add = TRUE, after = FALSE)
  .vlm_render_base(.vlm_prevalence_figure(prevalence, facets = FALSE))
  .vlm_render_base(.vlm_survival_figure(survival))
  invisible(list(prevalence = prevalence, survival = survival))
}

# Summary to draw: `x` itself, or the summary of run results computed by `fun`.
.vlm_summary_for_plot <- function(x, class, fun, ...) {
  if (inherits(x, class)) {
    if (...length() > 0L) {
      stop("Further arguments are used only when x holds run results", call. = FALSE)
    }
    return(x)
  }
  fun(x, ...)
}

.vlm_prevalence_figure <- function(x, main = NULL, facets = TRUE) {
  by <- .vlm_prevalence_by(x)
  if (is.null(main)) {
    main <- paste("Current smokers by", if (by == "age") "age" else "calendar year")
  }
  .vlm_lines_figure(x, x[[by]], 100 * x$prevalence, main, if (by == "age") "Age" else "Year",
                  "Current smokers (%)", facets = facets)
}

# Survival: a colour per smoking status, a facet per group.
.vlm_survival_figure <- function(x, main = NULL) {
  if (is.null(main)) {
    from_age <- attr(x, "from_age")
    main <- if (is.null(from_age)) "Survival by smoking status" else
      paste0("Survival by smoking status at age ", from_age)
  }
  layout <- .vlm_group_layout(x, colours = FALSE)
  status <- c(never = "Never smokers", former = "Former smokers",
              current = "Current smokers")[as.character(x$status)]
  status <- factor(status, levels = names(.vlm_status_colours))
  data <- .vlm_figure_data(x$age, 100 * x$survival, status, layout$facet, "Alive (%)")
  list(data = data, colours = .vlm_status_colours, colour_title = "Smoking status",
       title = main, subtitle = .vlm_plot_subtitle(x), xlab = "Age", ylab = "Alive (%)",
       ylim = c(0, 100))
}

# One line per group of a summary: a colour per group, facets where they
# would crowd one panel.
.vlm_lines_figure <- function(x, xs, ys, title, xlab, ylab, facets = TRUE) {
  layout <- .vlm_group_layout(x, facets = facets)
  list(data = .vlm_figure_data(xs, ys, layout$colour, layout$facet, ylab),
       colours = .vlm_group_colours(levels(layout$colour)), colour_title = layout$colour_title,
       title = title, subtitle = .vlm_plot_subtitle(x), xlab = xlab, ylab = ylab)
}

.vlm_figure_data <- function(xs, ys, colour, facet, row, linetype = NA_character_,
                           runs = character()) {
  n <- length(xs)
  data.frame(x = xs, y = ys, colour = colour,
             linetype = factor(rep_len(linetype, n), levels = runs), facet = facet,
             row = factor(rep(row, n), levels = unique(row)))
}
