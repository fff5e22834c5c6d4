# plot (base graphics) and autoplot (ggplot2) methods of the summaries, of a
# comparison and of histories (their prevalence by age): each draws with a
# plotting function, named here and looked up when called. The autoplot
# methods are registered when ggplot2 is loaded.

.vlm_plot_method <- function(draw) {
  function(x, y, ..., main = NULL) {
    if (!missing(y)) .vlm_only_main(y)
    .vlm_only_main(...)
    get(draw)(x, main = main)
  }
}

.vlm_autoplot_method <- function(draw) {
  function(object, ..., main = NULL) {
    .vlm_only_main(...)
    get(draw)(object, engine = "ggplot2", main = main)
  }
}

.vlm_only_main <- function(...) {
  if (nargs() > 0L) {
    stop("Plots of Velmora summaries take only a title (main); the summary chooses ",
         "what is drawn", call. = FALSE)
  }
}

plot.vlm_prevalence <- .vlm_plot_method("vlm_plot_prevalence")
plot.vlm_ages <- .vlm_plot_method("vlm_plot_ages")
plot.vlm_survival <- .vlm_plot_method("vlm_plot_survival")
plot.vlm_cpd_by_age <- .vlm_plot_method("vlm_plot_cpd_by_age")
plot.vlm_compare <- .vlm_plot_method("vlm_plot_compare")

# Histories draw their prevalence by age, and are what plot() gives back.
plot.vlm_histories <- function(x, y, ..., main = NULL) {
  if (!missing(y)) .vlm_only_main(y)
  .vlm_only_main(...)
  vlm_plot_prevalence(x, main = main)
  invisible(x)
}

# Methods of ggplot2's generic, which lintr does not see.
# nolint start: object_name_linter.
autoplot.vlm_prevalence <- .vlm_autoplot_method("vlm_plot_prevalence")
autoplot.vlm_ages <- .vlm_autoplot_method("vlm_plot_ages")
autoplot.vlm_survival <- .vlm_autoplot_method("vlm_plot_survival")
autoplot.vlm_cpd_by_age <- .vlm_autoplot_method("vlm_plot_cpd_by_age")
autoplot.vlm_compare <- .vlm_autoplot_method("vlm_plot_compare")
autoplot.vlm_histories <- .vlm_autoplot_method("vlm_plot_prevalence")
# nolint end
