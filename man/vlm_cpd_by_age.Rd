\name{vlm_cpd_by_age}
\alias{vlm_cpd_by_age}
\alias{vlm_plot_cpd_by_age}
\title{Mean cigarettes per day by age}
\description{
  The mean number of cigarettes smoked per day by the current smokers of each
  age, and its plot.
}
\usage{
vlm_cpd_by_age(results, ages = 0:99, group = "sex", race = NULL, sex = NULL,
               birth_cohort = NULL)
vlm_plot_cpd_by_age(x, ..., engine = c("base", "ggplot2"), main = NULL)
}
\arguments{
  \item{results}{Result data frame of a run with a \code{cigarettes_per_day}
    column (\code{cpd_format} \code{"sparse"} or \code{"legacy"}), or a run
    bundle.}
  \item{ages, group, race, sex, birth_cohort}{As in
    \code{\link{vlm_prevalence}}.}
  \item{x}{The result of \code{vlm_cpd_by_age}, or run results (then
    \code{vlm_cpd_by_age(x, ...)} is drawn).}
  \item{...}{Arguments of \code{vlm_cpd_by_age} when \code{x} holds run
    results.}
  \item{engine, main}{As in \code{\link{vlm_plot_prevalence}}.}
}
\details{
  At each age, the values of the persons who are current smokers at that age
  (\link{vlm-results}) are averaged; values the engine writes for the age of
  quitting and for ages from the age at death on are left out. Ages above 99
  have no values.
}
\value{
  A data frame (class \code{vlm_cpd_by_age}) with the group columns,
  \code{age}, \code{smokers} (current smokers with a value) and
  \code{mean_cpd} (\code{NA} without smokers). \code{vlm_plot_cpd_by_age}: the
  summary drawn, invisibly, or the ggplot.
}
\examples{
results <- data.frame(
  smoking_initiation_age = c(15L, 16L, -999L),
  smoking_cessation_age = c(17L, -999L, -999L),
  age_at_death = c(60L, 18L, -999L),
  cigarettes_per_day = c("10, 20, 30", "5, 5, 5", "")
)
vlm_cpd_by_age(results, ages = 14:18)
vlm_plot_cpd_by_age(results, ages = 10:25)
}
