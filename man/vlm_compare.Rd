\name{vlm_compare}
\alias{vlm_compare}
\alias{vlm_plot_compare}
\title{Paired runs of a base and a scenario: smokers, deaths averted, life-years gained}
\description{
  Runs two engine objects, typically a base and a \code{\link{vlm_scenario}}
  of it, on the same persons with common random numbers, and counts both runs
  by calendar year (optionally by sex and age group) with their differences.
  \code{vlm_plot_compare} draws the prevalence of both runs and the cumulative
  deaths averted and life-years gained.
}
\usage{
vlm_compare(base, scenario, persons, years = NULL, group = NULL,
            age_groups = NULL, segments = NULL)
vlm_plot_compare(x, engine = c("base", "ggplot2"), main = NULL)
}
\arguments{
  \item{base, scenario}{\code{\link{VLMInterface}} objects. Neither is
    changed: each run uses a copy with the comparison's segments, one thread,
    no output file and no cigarettes-per-day texts.}
  \item{persons}{Data frame with the columns \code{race}, \code{sex} and
    \code{birth_cohort}, as for \code{runSimFromDataFrame}.}
  \item{years}{Calendar years shown (whole numbers); by default from the
    earliest birth cohort to 99 years after the latest (at most 2200).
    Cumulative columns add every year from the first of \code{years} on,
    also when \code{years} leaves some out.}
  \item{group}{Columns among \code{"race"}, \code{"sex"} and
    \code{"birth_cohort"} whose values split the counts; \code{NULL} (the
    default) pools all persons.}
  \item{age_groups}{\code{NULL}, or the increasing lower bounds of age groups
    (whole numbers, 0 or above), e.g. \code{c(0, 18, 25, 45, 65)} for 0-17,
    18-24, 25-44, 45-64 and 65+. A person's age in a year is the year minus
    the birth year; younger persons than the first bound are not counted.}
  \item{segments}{Number of segments of both runs; by default one per person
    (one segment with the Mersenne Twister strategy, which has no others).}
  \item{x}{The result of \code{vlm_compare}.}
  \item{engine}{\code{"base"} draws three panels with base graphics;
    \code{"ggplot2"} returns a ggplot with three facets (needs the
    \pkg{ggplot2} package).}
  \item{main}{Plot title; by default it names the scenario.}
}
\details{
  \strong{Common random numbers.} Each draw of a run comes from one of four
  random streams: initiation, cessation, mortality and the individual draws.
  Both runs use their own object's seeds, which a scenario copies from its
  base, and the same segments; each segment draws from substreams of its own.
  With one person per segment (the default), a person the scenario does not
  reach has exactly the same history in both runs, and one it reaches keeps
  the random numbers of every process the change leaves alone: the difference
  between the runs carries far less noise than that of two independent runs
  (the vignette \dQuote{Policy scenarios} measures it). Persons of one segment
  share its streams: once the scenario changes how many numbers a person
  draws from a stream, the persons after it in the segment draw different
  numbers from that stream in the two runs. Fewer segments run faster (each
  sets up its own streams) but pair fewer persons. When the objects'
  strategies or seeds differ, a message says that the two runs are
  independent.

  Each run's histories are those of \code{runSimFromDataFrame(persons)} on
  the object with \code{number_of_segments} set to the comparison's segment
  count (the result's \code{segments} attribute).

  \strong{Scaling out.} With a \code{future::plan()} of more than one
  worker, both runs go through \code{\link{vlm_run_future}}: the segments
  run on the plan's workers, a chunk of consecutive segments per worker in
  one engine run that loads the tables once, and each chunk is counted where
  it ran, so only the counts travel back; the result is the same as on one
  machine, and one segment per person scales out as well as a few large
  segments. Otherwise the segments run in this session on the engine's
  threads (\code{\link{vlm_simulate}}, as many as
  \code{parallelly::availableCores()} gives), with the tables loaded once
  per run; the threads never change the result.

  \strong{Counts} follow the conventions of \link{vlm-results}: a status is
  the one at the end of the year. A person lives one life-year in every
  calendar year from the year of birth to the year before death, so the
  life-years of a year are the persons alive at its end, and a person's
  life-years add up to the age at death. Deaths are counted in the year of
  death (birth cohort + age at death). Persons not yet born and years after
  2200 count nowhere. As both runs have the same persons, the life-years
  gained in a year equal the deaths averted up to that year.
}
\value{
  \code{vlm_compare}: a data frame (class \code{vlm_compare}, attribute
  \code{segments}) with the group columns, \code{age_group} (a factor, when
  \code{age_groups} is given), \code{year} and
  \describe{
    \item{\code{current_base}, \code{current_scenario}}{current smokers;}
    \item{\code{prevalence_base}, \code{prevalence_scenario}}{current smokers
      among the persons alive (\code{NA} when nobody is alive);}
    \item{\code{deaths_base}, \code{deaths_scenario}}{deaths in the year;}
    \item{\code{deaths_averted}}{base minus scenario deaths, and
      \code{cumulative_deaths_averted}, their sum from the first year on;}
    \item{\code{life_years_base}, \code{life_years_scenario}}{life-years lived
      in the year;}
    \item{\code{life_years_gained}}{scenario minus base life-years, and
      \code{cumulative_life_years_gained}.}
  }
  Cumulative sums run per group and age group. The attributes
  \code{segments}, \code{population} (persons, their races, sexes and birth
  cohorts) and \code{runs} (the names of the two runs: the scenarios' names,
  else \code{"Base"} and \code{"Scenario"}) feed the printed header and the
  plot titles. \code{print} shows a compact view of the differences (see
  \link{vlm-methods}); \code{print(x, columns = "all")} or
  \code{as.data.frame(x)} show every column.

  \code{vlm_plot_compare}: \code{x}, invisibly, or the ggplot. Colours tell
  the groups and line types the runs (solid: base, dashed: scenario), each in
  a legend of its own; groups that would crowd the panels (for example sex by
  five age groups) are split into facets, three panels for each.
}
\seealso{\code{\link{vlm_scenario}}, \code{\link{vlm_prevalence}}, \link{vlm-methods},
  \code{\link{vlm_run_future}}.}
\examples{
old <- Sys.getenv("R_USER_CACHE_DIR", unset = NA)
Sys.setenv(R_USER_CACHE_DIR = tempfile("cache-"))
vlm <- new(VLMInterface)
tax <- vlm_scenario(vlm, cessation = 1.5, from_year = 2025, name = "tax")

persons <- data.frame(race = 0L, sex = rep(0:1, 500),
                      birth_cohort = rep(1960:2009, each = 20))
x <- vlm_compare(vlm, tax, persons, years = 2020:2080)
x[x$year \%in\% c(2025, 2040, 2060, 2080),
  c("year", "prevalence_base", "prevalence_scenario", "cumulative_deaths_averted",
    "cumulative_life_years_gained")]
vlm_plot_compare(x)

by_age <- vlm_compare(vlm, tax, persons, years = 2030, group = "sex",
                      age_groups = c(0, 25, 45, 65))
by_age[c("sex", "age_group", "current_base", "current_scenario")]

vlm_clear_params_cache()
if (is.na(old)) Sys.unsetenv("R_USER_CACHE_DIR") else Sys.setenv(R_USER_CACHE_DIR = old)
}
