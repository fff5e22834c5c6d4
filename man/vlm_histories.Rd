\name{vlm_histories}
\alias{vlm_histories}
\alias{print.vlm_histories}
\alias{summary.vlm_histories}
\alias{plot.vlm_histories}
\alias{autoplot.vlm_histories}
\alias{as.data.frame.vlm_histories}
\alias{[.vlm_histories}
\alias{rbind.vlm_histories}
\title{Simulated histories: printing, summaries and plots}
\description{
  \code{\link{vlm_simulate}}, \code{vlm_simulate_cohort},
  \code{\link{vlm_run_future}} and \code{vlm_run_future_fixed} return
  simulated histories: a data frame of one row per person, of class
  \code{"vlm_histories"}, that records how it was made. Every data frame
  operation works on it; \code{as.data.frame()} gives the plain table (the
  one \code{runSimFromDataFrame} returns for the same run, for the results of
  \code{vlm_run_future}), and \code{data.table::as.data.table()} or
  \code{tibble::as_tibble()} convert it without loss of rows or columns.
}
\usage{
\method{print}{vlm_histories}(x, n = NULL, ...)
\method{summary}{vlm_histories}(object, ...)
\method{plot}{vlm_histories}(x, y, ..., main = NULL)
\method{autoplot}{vlm_histories}(object, ..., main = NULL)
\method{as.data.frame}{vlm_histories}(x, row.names = NULL, optional = FALSE, ...)
\method{[}{vlm_histories}(x, i, j, drop)
\method{rbind}{vlm_histories}(..., deparse.level = 1)
}
\arguments{
  \item{x, object}{Simulated histories.}
  \item{n}{Rows to print: by default all of up to 30 rows and the first 20
    of more; \code{Inf} prints all.}
  \item{...}{\code{print}: passed to \code{print.data.frame} (the rows are
    then printed as a data frame prints them). \code{as.data.frame}: not
    used. Other methods take no further arguments.}
  \item{y}{Not used.}
  \item{main}{Plot title.}
  \item{row.names, optional}{As for \code{as.data.frame}.}
  \item{i, j, drop}{As for data frames.}
  \item{deparse.level}{As for \code{rbind}.}
}
\details{
  \strong{Printing.} A header names the persons (sexes, races, birth cohorts,
  their number and the scenario of the tables), the random-number strategy
  and seed, the number of segments and the tables, and says what marks an
  event that did not happen. The rows follow, the three ages under the
  labels \code{initiation}, \code{cessation} and \code{death}, and a
  \code{cigarettes_per_day} text cut to its first characters; a table too
  wide for the console, or printed with further arguments, prints as a data
  frame.

  \strong{Summary.} One row per sex (when known): \code{persons};
  \code{never_smoked} and \code{smoked} (started at or before the age at
  death); \code{quit} (quit at or before the age at death); \code{died} and
  \code{alive_at_end} (alive at the end of 2200); and the mean ages
  \code{mean_initiation_age}, \code{mean_cessation_age} and
  \code{mean_age_at_death} of the persons with the event. Never-smokers and
  persons alive at the end are counted, never averaged as -999 (or NA);
  events drawn after the age at death never happened and count nowhere, as
  in \code{\link{vlm_initiation_ages}}.

  \strong{Plots.} \code{plot} (base graphics) and \code{autoplot}
  (\pkg{ggplot2}, registered when it is installed) draw smoking prevalence
  by age and sex, as \code{\link{vlm_plot_prevalence}} does.

  \strong{Taking rows and columns.} Rows taken from histories keep their runs
  of cigarettes per day (a row taken twice has its runs twice, numbered by
  its new row). Without one of the three age columns the result is a plain
  data frame. Either way it is no longer the whole result of a run: it
  prints as such, and \code{\link{vlm_run_record}} refuses it. Histories
  stacked with \code{rbind} keep their runs of cigarettes per day, numbered
  on (the header is that of the first); stacked with other tables they make
  a plain data frame.
}
\value{
  \code{print}: \code{x}, invisibly. \code{summary}: a table of class
  \code{"vlm_summary"}. \code{plot}: \code{x}, invisibly; \code{autoplot}: a
  ggplot. \code{as.data.frame}: a plain data frame. \code{[} and
  \code{rbind}: histories, or a plain data frame.
}
\seealso{\code{\link{vlm-results}} (the columns and their conventions),
  \code{\link{vlm_cpd_long}}, \code{\link{vlm_run_record}},
  \code{\link{vlm-methods}} (the summaries' methods).}
\examples{
vlm <- new(VLMInterface)
people <- data.frame(id = 1:1000, race = 0L, sex = rep(0:1, 500),
                     birth_cohort = 1960L)
histories <- vlm_simulate(vlm, people, threads = 2, cpd = "runs")
histories
summary(histories)
plot(histories)
women <- histories[histories$sex == 1, ]
head(vlm_cpd_long(women))
}
