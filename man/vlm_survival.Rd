\name{vlm_survival}
\alias{vlm_survival}
\alias{vlm_plot_survival}
\title{Survival by smoking status}
\description{
  Survival curves of the never, former and current smokers alive at a
  starting age, and their plot.
}
\usage{
vlm_survival(results, from_age = 40L, ages = NULL, group = "sex", race = NULL,
             sex = NULL, birth_cohort = NULL)
vlm_plot_survival(x, ..., engine = c("base", "ggplot2"), main = NULL)
}
\arguments{
  \item{results}{Result data frame of a run, or a run bundle (see
    \link{vlm-results}).}
  \item{from_age}{The starting age: persons alive at it are classified by
    their status at it.}
  \item{ages}{Ages at which survival is given, none below \code{from_age};
    by default \code{from_age} to \code{from_age + 60}.}
  \item{group, race, sex, birth_cohort}{As in \code{\link{vlm_prevalence}}.}
  \item{x}{The result of \code{vlm_survival}, or run results (then
    \code{vlm_survival(x, ...)} is drawn).}
  \item{...}{Arguments of \code{vlm_survival} when \code{x} holds run
    results.}
  \item{engine, main}{As in \code{\link{vlm_plot_prevalence}}.}
}
\details{
  Classifying by the status at a fixed age avoids crediting smokers with the
  years they had to live to quit later. Statuses follow \link{vlm-results};
  a person stays in the status class of \code{from_age} whatever happens
  later. Survival at age \eqn{a} is the share of the class still alive at
  \eqn{a} (death age \eqn{> a} or \code{-999}); it is \code{NA} for an empty
  class and for ages after 2200 in the class's youngest cohort.
}
\value{
  A data frame (class \code{vlm_survival}, attribute \code{from_age}) with the
  group columns, \code{status} (factor: never, former, current), \code{age},
  \code{at_risk} (persons of the class), \code{alive} and \code{survival}.
  \code{vlm_plot_survival}: the summary drawn, invisibly, or the ggplot.
}
\examples{
results <- data.frame(
  smoking_initiation_age = c(15L, 20L, -999L, 18L, -999L),
  smoking_cessation_age = c(30L, -999L, -999L, 18L, -999L),
  age_at_death = c(60L, 50L, -999L, 70L, 80L)
)
vlm_survival(results, from_age = 20, ages = c(20, 50, 60, 70, 80))
vlm_plot_survival(results, from_age = 20)

# A run bundle names its cohort and sex itself.
vlm <- new(VLMInterface)
vlm$num_threads <- 1
bundle <- vlm$runSimFromFixedValues(2000, 0, 0, 1950, TRUE, NULL)
vlm_survival(bundle, from_age = 40, ages = c(60, 80))
}
