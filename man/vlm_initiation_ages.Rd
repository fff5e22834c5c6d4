\name{vlm_initiation_ages}
\alias{vlm_initiation_ages}
\alias{vlm_cessation_ages}
\alias{vlm_plot_ages}
\title{Distribution of the ages of smoking initiation and cessation}
\description{
  How many persons start (or quit) smoking at each age, as counts, shares and
  cumulative shares, and their plot.
}
\usage{
vlm_initiation_ages(results, ages = NULL, group = "sex", race = NULL,
                    sex = NULL, birth_cohort = NULL,
                    include_after_death = FALSE)
vlm_cessation_ages(results, ages = NULL, group = "sex", race = NULL,
                   sex = NULL, birth_cohort = NULL,
                   include_after_death = FALSE)
vlm_plot_ages(x, ..., engine = c("base", "ggplot2"), main = NULL)
}
\arguments{
  \item{results}{Result data frame of a run, or a run bundle (see
    \link{vlm-results}).}
  \item{ages}{Ages to report; by default every age from the lowest to the
    highest age counted.}
  \item{group, race, sex, birth_cohort}{As in \code{\link{vlm_prevalence}}.}
  \item{include_after_death}{\code{TRUE} also counts ages the engine recorded
    after the person's age at death (events that were drawn but never lived).}
  \item{x}{The result of \code{vlm_initiation_ages} or
    \code{vlm_cessation_ages}, or run results (then
    \code{vlm_initiation_ages(x, ...)} is drawn).}
  \item{...}{Arguments of \code{vlm_initiation_ages} when \code{x} holds run
    results.}
  \item{engine, main}{As in \code{\link{vlm_plot_prevalence}}.}
}
\details{
  An event counts when its age is not \code{-999} and not above the age at
  death (an event at the age of death counts). Initiation shares are shares of
  all persons of the group; cessation shares are shares of the group's ever
  smokers (persons who started while alive), so the last \code{cumulative}
  value is the share who ever start, respectively ever quit.
}
\value{
  A data frame (class \code{vlm_ages}, attribute \code{event}) with the group
  columns, \code{age}, \code{n} (events at that age), \code{total} (persons,
  respectively ever smokers, of the group), \code{proportion} =
  \code{n / total} and \code{cumulative} (running sum of \code{proportion}).
  \code{vlm_plot_ages}: the summary drawn, invisibly, or the ggplot.
}
\examples{
results <- data.frame(
  smoking_initiation_age = c(15L, 20L, -999L, 18L),
  smoking_cessation_age = c(30L, -999L, -999L, 18L),
  age_at_death = c(60L, 50L, -999L, 70L)
)
vlm_initiation_ages(results)
vlm_cessation_ages(results, ages = c(18, 30))
vlm_plot_ages(vlm_cessation_ages(results))
}
