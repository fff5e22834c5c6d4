\name{vlm-methods}
\alias{vlm-methods}
\alias{print.vlm_prevalence}
\alias{print.vlm_ages}
\alias{print.vlm_survival}
\alias{print.vlm_cpd_by_age}
\alias{print.vlm_compare}
\alias{print.vlm_summary}
\alias{summary.vlm_prevalence}
\alias{summary.vlm_ages}
\alias{summary.vlm_survival}
\alias{summary.vlm_cpd_by_age}
\alias{summary.vlm_compare}
\alias{plot.vlm_prevalence}
\alias{plot.vlm_ages}
\alias{plot.vlm_survival}
\alias{plot.vlm_cpd_by_age}
\alias{plot.vlm_compare}
\alias{autoplot.vlm_prevalence}
\alias{autoplot.vlm_ages}
\alias{autoplot.vlm_survival}
\alias{autoplot.vlm_cpd_by_age}
\alias{autoplot.vlm_compare}
\title{Printing, summarising and plotting summaries and comparisons}
\description{
  The summaries (\code{\link{vlm_prevalence}}, \code{\link{vlm_initiation_ages}}
  and \code{\link{vlm_cessation_ages}}, \code{\link{vlm_survival}},
  \code{\link{vlm_cpd_by_age}}) and comparisons (\code{\link{vlm_compare}})
  are data frames with a class of their own: every data frame operation
  works on them, and \code{as.data.frame()}, \code{data.table::as.data.table()}
  or \code{tibble::as_tibble()} turn them into plain tables without loss. Their
  classes add a header when printed, a per-group \code{summary}, a
  \code{plot} with base graphics and an \code{autoplot} with \pkg{ggplot2}.
}
\usage{
\method{print}{vlm_prevalence}(x, n = NULL, ...)
\method{print}{vlm_ages}(x, n = NULL, ...)
\method{print}{vlm_survival}(x, n = NULL, ...)
\method{print}{vlm_cpd_by_age}(x, n = NULL, ...)
\method{print}{vlm_compare}(x, n = NULL, columns = c("compact", "all"), ...)
\method{print}{vlm_summary}(x, digits = 4L, ...)

\method{summary}{vlm_prevalence}(object, ...)
\method{summary}{vlm_ages}(object, ...)
\method{summary}{vlm_survival}(object, ...)
\method{summary}{vlm_cpd_by_age}(object, ...)
\method{summary}{vlm_compare}(object, ...)

\method{plot}{vlm_prevalence}(x, y, ..., main = NULL)
\method{plot}{vlm_ages}(x, y, ..., main = NULL)
\method{plot}{vlm_survival}(x, y, ..., main = NULL)
\method{plot}{vlm_cpd_by_age}(x, y, ..., main = NULL)
\method{plot}{vlm_compare}(x, y, ..., main = NULL)

\method{autoplot}{vlm_prevalence}(object, ..., main = NULL)
\method{autoplot}{vlm_ages}(object, ..., main = NULL)
\method{autoplot}{vlm_survival}(object, ..., main = NULL)
\method{autoplot}{vlm_cpd_by_age}(object, ..., main = NULL)
\method{autoplot}{vlm_compare}(object, ..., main = NULL)
}
\arguments{
  \item{x, object}{A summary or a comparison.}
  \item{n}{Rows to print: by default all of a table of up to 30 rows and the
    first 20 of a longer one; \code{Inf} prints all.}
  \item{columns}{\code{"compact"}: the group columns, the year and the
    differences (prevalence of both runs, deaths averted and life-years
    gained, each in the year and cumulative) under spanning labels, so that
    a comparison fits an 80-column console; \code{"all"}: every column, as a
    data frame prints them.}
  \item{digits}{Significant digits of the summary table.}
  \item{y}{Not used (a plot is drawn from the summary alone).}
  \item{...}{\code{print}: passed to \code{print.data.frame}. Other
    methods take no further arguments.}
  \item{main}{Plot title; by default it says what is drawn.}
}
\details{
  \strong{Headers.} The first line says what the table counts and of whom:
  the sexes, races (when not race 0 alone) and birth cohorts of the persons,
  their number and, for a run bundle of a \code{\link{vlm_scenario}} object,
  the scenario. A run leaves out the columns that are the same for every
  person; give them to the summary (\code{sex = 1}, \code{birth_cohort =
  1960}) or summarise the bundle (\code{attach_run_info = TRUE}) and the
  header names them. The second line gives the ages or years and the groups.
  A summary keeps these facts in its \code{population} attribute.

  \strong{summary.} One row per group (and per smoking status for survival):
  \describe{
    \item{prevalence}{the range of ages or years, the highest prevalence and
      where it is reached, and the mean prevalence over all rows (current
      smokers counted at every row over the persons alive).}
    \item{ages}{the persons counted (all persons for initiation, ever smokers
      for cessation), how many had the event at the ages shown, their share,
      and the mean and median age among those with the event. Never-smokers
      and never-quitters (\code{-999}) are counted, never averaged.}
    \item{survival}{those at risk, the median age (the first age at which
      half of them have died; \code{NA} when later than the ages shown, or
      nobody is at risk) and the survival at the last age known.}
    \item{cigarettes per day}{smoker-years counted, the mean of their
      cigarettes per day, and the highest mean with its age.}
    \item{comparison}{the first and last year, the prevalence of both runs in
      the last year, and the deaths averted and life-years gained from the
      first year to the last.}
  }

  \strong{Plots.} Every plot of the package uses one palette: one colour per
  group (the colour-blind safe Okabe-Ito colours, or a sequential scale for
  more than eight groups), one line type per run (solid: base, dashed:
  scenario) and a fixed colour per smoking status. Groups, runs and statuses
  each have a legend (or legend section) of their own. A group column with a
  single value splits nothing: the subtitle names it (\dQuote{Women born
  1960, 2,000 persons}) instead of a one-entry legend. When groups would crowd
  one panel (more than eight lines, for example sex by five age groups in
  both runs of a comparison), one group column gives the colours and the
  others the facets. Titles say what is drawn, the subtitle of whom (cohort,
  sex, number of persons, scenario).

  The \code{autoplot} methods are registered for \pkg{ggplot2}'s generic when
  that package is loaded; \pkg{ggplot2} is not needed otherwise.
}
\value{
  \code{print}: \code{x}, invisibly. \code{summary}: a data frame of class
  \code{vlm_summary} (printed with its title). \code{plot}: \code{x},
  invisibly. \code{autoplot}: a ggplot.
}
\seealso{\link{vlm-results} for the conventions behind the counts,
  \code{\link{vlm_plot_prevalence}} and the other plotting functions, which
  also take run results.}
\examples{
results <- data.frame(
  sex = c(0L, 0L, 1L, 1L),
  birth_cohort = 1950L,
  smoking_initiation_age = c(15L, 20L, -999L, 18L),
  smoking_cessation_age = c(30L, -999L, -999L, 18L),
  age_at_death = c(60L, 50L, -999L, 70L)
)
prevalence <- vlm_prevalence(results, ages = c(15, 20, 30, 50))
prevalence
summary(prevalence)
summary(vlm_initiation_ages(results))
plot(prevalence)
if (requireNamespace("ggplot2", quietly = TRUE)) {
  ggplot2::autoplot(vlm_survival(results, from_age = 20))
}
}
