\name{vlm_compare}
\alias{vlm_compare}
\alias{vlm_plot_compare}
\title{Paired runs of a base and a scenario: smokers, deaths averted, life-years gained}
\description{
  Runs two engine objects, typically a base and a \code{\link{vlm_scenario}}
  of it, on the same persons with common random numbers, every person on
  substreams of their own, and counts both runs by calendar year (optionally
  by sex and age group) with their differences: weighted, scaled to a
  population, discounted, and over replicates with independent seeds, with
  95\% intervals. \code{vlm_plot_compare} draws the prevalence of both runs
  and the cumulative deaths averted and life-years gained.
}
\usage{
vlm_compare(base, scenario, persons, years = NULL, group = NULL,
            age_groups = NULL, segments = "person", replicates = 1,
            population = NULL, discount = NULL, discount_year = NULL,
            keep_replicates = FALSE, threads = NULL)
vlm_plot_compare(x, engine = c("base", "ggplot2"), main = NULL)
}
\arguments{
  \item{base, scenario}{\code{\link{VLMInterface}} objects. Neither is
    changed: each run has the comparison's segments, no output file and no
    cigarettes-per-day texts, and runs on \code{threads} threads.}
  \item{persons}{Data frame with the columns \code{race}, \code{sex} and
    \code{birth_cohort}, as for \code{runSimFromDataFrame}, and optionally
    \code{weight}: how many people each simulated person stands for (finite
    numbers, 0 or above).}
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
  \item{segments}{\code{"person"} (the default; \code{NULL} is the same):
    one segment per person, so that every person draws from substreams of
    their own (one segment with the Mersenne Twister strategy, which has no
    others); or the number of segments of both runs.}
  \item{replicates}{Number of paired runs, each on seeds of its own (a
    whole number from 1 to 4096, see Details). With more than one, every
    column is the mean over the replicates and each difference comes with
    the bounds of its 95\% interval.}
  \item{population}{\code{NULL}, or the number of people the persons stand
    for: every count is multiplied by \code{population} over the persons'
    total weight (their number without a \code{weight} column).}
  \item{discount}{\code{NULL}, or a yearly discount rate (0.03 for 3\%):
    the life-years gained are also given discounted.}
  \item{discount_year}{The year whose life-years count in full; by default
    the first of \code{years}.}
  \item{keep_replicates}{With \code{TRUE} the table of every replicate is
    kept in the attribute \code{replicate_values}.}
  \item{threads}{The number of worker threads of the runs in this session,
    as for \code{\link{vlm_simulate}}: by default the cores this process may
    use (\code{parallelly::availableCores()}); \code{1} runs on the calling
    thread. On a future plan of several workers each worker runs its chunk on
    one thread. The threads never change the result.}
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
  numbers from that stream in the two runs; fewer segments pair fewer
  persons, and run no faster. When the objects' strategies or seeds differ,
  a message says that the two runs are independent.

  Each run's histories are those of \code{runSimFromDataFrame(persons)} on
  the object with \code{number_of_segments} set to the comparison's segment
  count (the result's \code{segments} attribute), and of
  \code{\link{vlm_simulate}(vlm, persons, segments = "person")}. One segment
  per person costs about as much as a few large segments: a comparison of
  \eqn{10^6} persons takes less than three times one ordinary run of them,
  on one thread and on many. The engine counts the histories by year while
  it runs, without returning them to R.

  \strong{Replicates.} Replicate r draws from the objects' seeds moved
  \eqn{r - 1} whole MRG32k3a streams (\eqn{2^{127}}{2^127} steps each) on:
  \code{vlm_advance_seed(seed, (r - 1) * 2^49)}, where the (r - 1)-th
  stream after the seed starts (as \code{parallel::nextRNGStream()} moves
  on). Replicate 1 is the comparison on the objects' own seeds. Streams
  never overlap, so the replicates are independent; the persons' substreams
  stay within their stream for up to \eqn{2^{49}}{2^49} persons. The
  replicates run one after another, each on the engine's threads (or the
  future plan). Every column of the result is then the mean over the
  replicates, and each difference column (\code{prevalence_difference},
  \code{deaths_averted}, \code{life_years_gained}, their cumulative sums
  and the discounted life-years gained) has the bounds of the 95\%
  confidence interval of its mean, \code{_lower} and \code{_upper}: the
  mean plus or minus \code{qt(0.975, replicates - 1)} standard errors (the
  standard deviation over the replicates over the square root of their
  number). The interval describes the Monte Carlo uncertainty of the mean
  for these persons; more persons (for a fixed \code{population}) or more
  replicates narrow it. The replicate values themselves are kept on request.

  \strong{Weights and national numbers.} With a \code{weight} column every
  person counts that many times: each count is the sum of the weights of the
  persons counted, added exactly (the weights are whole multiples of one
  power of two and are added in integers, so that any order, thread count
  or future plan gives the same bits, and equal weights give exactly the
  product of the count and the weight). \code{population = N} multiplies
  every count by N over the total weight. The differences are those of the
  weighted counts.

  \strong{Discounting.} With a \code{discount} rate r the life-years gained
  in year t are also given as \code{discounted_life_years_gained}, times
  \eqn{(1 + r)^{-(t - t_0)}}{(1 + r)^-(t - t0)} for the
  \code{discount_year} \eqn{t_0}{t0}, with their cumulative sum; at rate 0
  they equal the undiscounted ones.

  \strong{Scaling out.} With a \code{future::plan()} of more than one
  worker, the segments of both runs run on the plan's workers as
  \code{\link{vlm_run_future}} runs them, a chunk of consecutive segments
  per worker in one engine run that loads the tables once, and each chunk is
  counted where it ran, so only its exact counts travel back; the result is
  the same as on one machine. Otherwise the segments run in this session on
  \code{threads} threads of the engine (\code{\link{vlm_simulate}}), with the
  tables loaded once per run; the threads never change the result.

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
      among the persons alive (\code{NA} when nobody is alive), and
      \code{prevalence_difference}, scenario minus base;}
    \item{\code{deaths_base}, \code{deaths_scenario}}{deaths in the year;}
    \item{\code{deaths_averted}}{base minus scenario deaths, and
      \code{cumulative_deaths_averted}, their sum from the first year on;}
    \item{\code{life_years_base}, \code{life_years_scenario}}{life-years lived
      in the year;}
    \item{\code{life_years_gained}}{scenario minus base life-years, and
      \code{cumulative_life_years_gained};}
    \item{\code{discounted_life_years_gained}}{with a \code{discount}: the
      life-years gained discounted, and
      \code{cumulative_discounted_life_years_gained};}
    \item{\code{..._lower}, \code{..._upper}}{over replicates: the bounds of
      the 95\% interval of each difference column.}
  }
  Counts are whole numbers (integers) unless weights, a population or
  replicates make them fractions.
  Cumulative sums run per group and age group. The attributes
  \code{segments}, \code{population} (persons, their races, sexes and birth
  cohorts), \code{runs} (the names of the two runs: the scenarios' names,
  else \code{"Base"} and \code{"Scenario"}), \code{replicates},
  \code{weighted}, \code{scaled} (the population, or \code{NULL}) and
  \code{discount} (rate and year, or \code{NULL}) feed the printed header
  and the plot titles; \code{replicate_values} (with
  \code{keep_replicates}) holds every replicate's table with its number in
  the column \code{replicate}. \code{print} shows a compact view of the differences (see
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

# Five replicates, scaled to a population of ten million, life-years
# discounted at 3\% from 2025.
national <- vlm_compare(vlm, tax, persons, years = 2020:2080, replicates = 5,
                        population = 1e7, discount = 0.03, discount_year = 2025)
summary(national)

vlm_clear_params_cache()
if (is.na(old)) Sys.unsetenv("R_USER_CACHE_DIR") else Sys.setenv(R_USER_CACHE_DIR = old)
}
