# Plotting companions of the result helpers: base graphics by default, ggplot2
# when it is installed and asked for.

.vlm_okabe_ito <- c("#0072B2", "#D55E00", "#009E73", "#CC79A7", "#E69F00", "#56B4E9",
                    "#F0E442", "#000000")

# Legend text of each row from its group columns (engine labels for codes 0 and 1).
.vlm_series_labels <- function(x, columns) {
  columns <- intersect(columns, names(x))
  if (length(columns) == 0L || nrow(x) == 0L) return(rep("All persons", nrow(x)))
  label_of <- function(col, v) {
    text <- switch(col,
      sex = ifelse(v %in% 0:1, c("Male", "Female")[v + 1L], paste("sex", v)),
      race = ifelse(v %in% 0:1, c("All Races", "White")[v + 1L], paste("race", v)),
      birth_cohort = paste("born", v),
      as.character(v))
    ifelse(is.na(v), NA_character_, text)
  }
  parts <- lapply(columns, function(col) label_of(col, x[[col]]))
  labels <- apply(do.call(cbind, parts), 1L, function(p) paste(p[!is.na(p)], collapse = ", "))
  labels[!nzchar(labels)] <- "All persons"
  labels
}

.vlm_plot_engine <- function(engine) {
  engine <- match.arg(engine, c("base", "ggplot2"))
  if (engine == "ggplot2" && !requireNamespace("ggplot2", quietly = TRUE)) {
    stop("engine = \"ggplot2\" needs the ggplot2 package; install it or use ",
         "engine = \"base\"", call. = FALSE)
  }
  engine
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

# One line per series, in a shared frame with a legend.
.vlm_draw_lines <- function(x, xcol, ycol, series, engine, main, xlab, ylab, ylim = NULL) {
  series <- factor(series, levels = unique(series))
  if (engine == "ggplot2") {
    data <- data.frame(x = x[[xcol]], y = x[[ycol]], series = series)
    aes <- do.call(ggplot2::aes, lapply(list(x = "x", y = "y", colour = "series"), as.name))
    return(ggplot2::ggplot(data, aes) + ggplot2::geom_line(na.rm = TRUE) +
             ggplot2::labs(title = main, x = xlab, y = ylab, colour = NULL))
  }
  xs <- x[[xcol]]
  ys <- x[[ycol]]
  if (is.null(ylim)) ylim <- range(c(0, ys), finite = TRUE)
  xlim <- if (any(is.finite(xs))) range(xs, finite = TRUE) else c(0, 1)
  graphics::plot(NA, xlim = xlim, ylim = ylim, main = main, xlab = xlab, ylab = ylab)
  cols <- rep_len(.vlm_okabe_ito, nlevels(series))
  for (k in seq_len(nlevels(series))) {
    rows <- which(series == levels(series)[k])
    graphics::lines(xs[rows], ys[rows], col = cols[k], lwd = 2)
  }
  if (nlevels(series) > 0L) {
    graphics::legend("topright", legend = levels(series), col = cols, lwd = 2, bty = "n",
                     cex = 0.8)
  }
  invisible(x)
}

vlm_plot_prevalence <- function(x, ..., engine = c("base", "ggplot2"), main = NULL) {
  engine <- .vlm_plot_engine(engine)
  x <- .vlm_summary_for_plot(x, "vlm_prevalence", vlm_prevalence, ...)
  by <- if ("year" %in% names(x)) "year" else "age"
  shown <- x
  shown$percent <- 100 * x$prevalence
  if (is.null(main)) {
    main <- paste("Current smokers by", if (by == "age") "age" else "calendar year")
  }
  out <- .vlm_draw_lines(shown, by, "percent",
                         .vlm_series_labels(x, c("race", "sex", "birth_cohort")), engine,
                         main, if (by == "age") "Age" else "Year", "Current smokers (%)")
  if (engine == "ggplot2") out else invisible(x)
}

vlm_plot_ages <- function(x, ..., engine = c("base", "ggplot2"), main = NULL) {
  engine <- .vlm_plot_engine(engine)
  x <- .vlm_summary_for_plot(x, "vlm_ages", vlm_initiation_ages, ...)
  event <- attr(x, "event")
  if (is.null(event)) event <- "initiation"
  if (is.null(main)) main <- paste("Age at", event)
  shown <- x
  shown$percent <- 100 * x$proportion
  ylab <- if (event == "initiation") "Persons (%)" else "Ever smokers (%)"
  out <- .vlm_draw_lines(shown, "age", "percent",
                         .vlm_series_labels(x, c("race", "sex", "birth_cohort")), engine,
                         main, "Age", ylab)
  if (engine == "ggplot2") out else invisible(x)
}

vlm_plot_survival <- function(x, ..., engine = c("base", "ggplot2"), main = NULL) {
  engine <- .vlm_plot_engine(engine)
  x <- .vlm_summary_for_plot(x, "vlm_survival", vlm_survival, ...)
  from_age <- attr(x, "from_age")
  if (is.null(main)) {
    main <- if (is.null(from_age)) "Survival by smoking status" else
      paste0("Survival by status at age ", from_age)
  }
  groups <- .vlm_series_labels(x, c("race", "sex", "birth_cohort"))
  status <- paste(c(never = "Never", former = "Former", current = "Current")[
    as.character(x$status)], "smokers")
  series <- if (all(groups == "All persons")) status else paste0(status, " (", groups, ")")
  shown <- x
  shown$percent <- 100 * x$survival
  out <- .vlm_draw_lines(shown, "age", "percent", series, engine, main, "Age",
                         "Alive (%)", ylim = c(0, 100))
  if (engine == "ggplot2") out else invisible(x)
}

vlm_plot_cpd_by_age <- function(x, ..., engine = c("base", "ggplot2"), main = NULL) {
  engine <- .vlm_plot_engine(engine)
  x <- .vlm_summary_for_plot(x, "vlm_cpd_by_age", vlm_cpd_by_age, ...)
  if (is.null(main)) main <- "Cigarettes per day of current smokers"
  out <- .vlm_draw_lines(x, "age", "mean_cpd",
                         .vlm_series_labels(x, c("race", "sex", "birth_cohort")), engine,
                         main, "Age", "Mean cigarettes per day")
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
  vlm_plot_prevalence(prevalence)
  vlm_plot_survival(survival)
  invisible(list(prevalence = prevalence, survival = survival))
}
