\name{vlm_prevalence}
\alias{vlm_prevalence}
\alias{vlm_plot_prevalence}
\title{Smoking prevalence by age or calendar year}
\description{
  Counts never, current and former smokers among the persons alive at each age
  or in each calendar year, and plots the share of current smokers.
}
\usage{
vlm_prevalence(results, by = c("age", "year"), ages = NULL, years = NULL,
               group = "sex", race = NULL, sex = NULL, birth_cohort = NULL)
vlm_plot_prevalence(x, ..., engine = c("base", "ggplot2"), main = NULL)
}
\arguments{
  \item{results}{Result data frame of a run, or a run bundle (see
    \link{vlm-results}).}
  \item{by}{\code{"age"}: status at each age in \code{ages}; \code{"year"}:
    status in each calendar year in \code{years}, each person at age year
    minus birth cohort (persons not yet born are not counted).}
  \item{ages}{Ages (whole numbers). For \code{by = "age"} the ages shown,
    by default 0 to 99; for \code{by = "year"} the ages counted in each
    year, by default all (\code{ages = 18:99}: the adults).}
  \item{years}{Calendar years (whole numbers). For \code{by = "year"} the
    years shown, by default from the earliest birth cohort to 99 years after
    the latest (at most 2200); for \code{by = "age"} the years in which the
    persons are counted, by default all (then every person needs a birth
    cohort).}
  \item{group}{Columns among \code{"race"}, \code{"sex"} and
    \code{"birth_cohort"} whose values split the counts; \code{NULL} pools all
    persons. Unknown columns are ignored.}
  \item{race, sex, birth_cohort}{Values of columns the run left out (one
    value, or one per row).}
  \item{x}{The result of \code{vlm_prevalence}, or run results (then
    \code{vlm_prevalence(x, ...)} is drawn).}
  \item{...}{Arguments of \code{vlm_prevalence} when \code{x} holds run
    results.}
  \item{engine}{\code{"base"} draws with base graphics; \code{"ggplot2"}
    returns a ggplot (needs the \pkg{ggplot2} package).}
  \item{main}{Plot title.}
}
\details{
  Statuses follow the conventions of \link{vlm-results}: a current smoker at
  age \eqn{a} has started at or before \eqn{a}, has not quit by \eqn{a}
  (cessation age \eqn{> a} or never) and is alive at \eqn{a} (death age
  \eqn{> a} or \code{-999}).

  The denominator of \code{prevalence} is \code{alive}: the persons of the
  row's group alive at that age (or in that year) and counted there, that is
  (by calendar year) born by then and of an age in \code{ages}, or (by age)
  of a birth cohort that reaches the age in one of \code{years}. Ages after
  the last simulated calendar year (2200) are counted nowhere.
}
\value{
  \code{vlm_prevalence}: a data frame (class \code{vlm_prevalence}) with the
  group columns, \code{age} or \code{year}, the counts \code{alive},
  \code{never}, \code{current}, \code{former} (\code{alive} is their sum) and
  \code{prevalence} = \code{current / alive} (\code{NA} when nobody is
  alive). \code{vlm_plot_prevalence}: the summary drawn, invisibly, or the
  ggplot.
}
\seealso{\code{\link{vlm_survival}}, \code{\link{vlm_plot_overview}}.}
\examples{
results <- data.frame(
  sex = c(0L, 0L, 1L, 1L),
  smoking_initiation_age = c(15L, 20L, -999L, 18L),
  smoking_cessation_age = c(30L, -999L, -999L, 18L),
  age_at_death = c(60L, 50L, -999L, 70L)
)
vlm_prevalence(results, ages = c(15, 20, 30, 50))
vlm_prevalence(results, by = "year", years = 1960:1965, birth_cohort = 1945)
vlm_prevalence(results, by = "year", years = 1960:1965, ages = 18:99, birth_cohort = 1945)
vlm_plot_prevalence(results)

# A run of 1000 women born in 1960 on the default tables: the run leaves out
# the constant race, sex and birth cohort.
vlm <- new(VLMInterface)
vlm$num_threads <- 1
women <- vlm$runSimFromFixedValues(1000, 0, 1, 1960)
vlm_prevalence(women, ages = c(20, 40, 60), sex = 1)
vlm_prevalence(women, by = "year", years = c(1980, 2000, 2020), birth_cohort = 1960)
}
