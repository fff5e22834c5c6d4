\name{vlm_cpd_long}
\alias{vlm_cpd_long}
\title{Cigarettes per day by person and age, to join to other data}
\description{
  One row per person and age at which the person smoked while alive, with
  the person's id, race, sex and birth cohort and the cigarettes per day at
  that age: the long table other models and analyses join on \code{id} (and
  \code{age}).
}
\usage{
vlm_cpd_long(results, race = NULL, sex = NULL, birth_cohort = NULL)
}
\arguments{
  \item{results}{Histories of \code{\link{vlm_simulate}(..., cpd = "runs")}
    (read from the runs of constant intensity, with nothing to parse), or
    any run result with a \code{cigarettes_per_day} column
    (\code{"sparse"} or \code{"legacy"} texts), or a run bundle.}
  \item{race, sex, birth_cohort}{The values of person columns a result of
    \code{runSimFromDataFrame} or \code{runSimFromFixedValues} leaves out
    (see \code{\link{vlm-results}}); histories and bundles know them.}
}
\details{
  The ages are those of a current smoker (\code{\link{vlm-results}}): from
  the initiation age to the age before quitting, before the age at death,
  and up to the last simulated calendar year, 2200 (when the birth cohort is
  known), none above 99. The cigarettes-per-day texts list more: the age of
  quitting and ages after death. The rows count the same smoker-years as
  \code{\link{vlm_cpd_by_age}} and \code{\link{vlm_prevalence}} (its
  \code{current} counts).

  The values are those of the cigarettes-per-day categories of the tables:
  3, 10, 20, 30 and 40 on the package's default tables, for 1-5, 6-14,
  15-24, 25-34 and 35 or more cigarettes a day reported; see
  \code{\link{vlm_default_tables}}.
}
\value{
  A data frame with the columns \code{id} (the \code{id} column of the
  results, of its type, when there is one; else the row of the person in the
  results, from 1), \code{race}, \code{sex}, \code{birth_cohort} (NA where
  unknown), \code{age} and \code{cpd} (integers), ordered by person and age.
}
\seealso{\code{\link{vlm_cpd_runs}} (the runs themselves),
  \code{\link{vlm_parse_cpd}} (the texts as they are),
  \code{\link{vlm_default_tables}} (the categories).}
\examples{
vlm <- new(VLMInterface)
people <- data.frame(id = sprintf("P\%03d", 1:300), race = 0L,
                     sex = rep(0:1, 150), birth_cohort = 1970L)
histories <- vlm_simulate(vlm, people, threads = 2, cpd = "runs")
cpd <- vlm_cpd_long(histories)
head(cpd)
# Cigarettes per day at age 30 beside each person's other columns.
at_30 <- merge(people, cpd[cpd$age == 30, c("id", "cpd")], by = "id")
head(at_30)
}
