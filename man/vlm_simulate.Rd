\name{vlm_simulate}
\alias{vlm_simulate}
\alias{vlm_simulate_cohort}
\alias{vlm_cpd_runs}
\title{Population runs and cohorts on all the cores of this machine}
\description{
  Simulates one person per row of \code{persons} with the settings of a
  \code{VLMInterface} object, on worker threads of the engine. The histories
  depend on the settings and the number of segments only, never on the
  threads: the same call gives the same histories on a laptop, a 64-core
  server or a cluster node. With an explicit segment count they are those of
  \code{runSimFromDataFrame} with that \code{number_of_segments}.
}
\usage{
vlm_simulate(vlm, persons, threads = NULL, segments = NULL, cpd = NULL,
             missing = "-999", dataset = NULL)
vlm_simulate_cohort(vlm, n, birth_cohort, sex = 0L, race = 0L, threads = NULL,
                    segments = NULL, cpd = NULL, missing = "-999")
vlm_cpd_runs(result)
}
\arguments{
  \item{vlm}{A \code{VLMInterface} object: its tables, RNG strategy and
    seeds, immediate-cessation year and (by default) \code{cpd_format}
    define the run. It is read, never changed: its settings and its record of
    the last run stay as they were. Its \code{output_file} must be empty.}
  \item{persons}{A data frame (or a list of columns) with the columns
    \code{race}, \code{sex} and \code{birth_cohort}, one person per row.
    The persons \code{runSimFromDataFrame} refuses are refused, with a
    message that names the column, the row (counted from 1) and what the
    tables hold (for example \code{persons$birth_cohort is 1880 in row 5: the
    tables hold years of birth 1890 to 2100}); the error has the class
    \code{"vlm_person_error"} and the fields \code{column} and \code{row}.
    Any other columns (an id, a weight) are kept in the result.}
  \item{n, birth_cohort, sex, race}{A cohort: \code{n} persons of one year
    of birth, sex (0 male, 1 female) and race, each one whole number. The
    result keeps the three columns. The histories are those of
    \code{runSimFromFixedValues} with the same number of segments.}
  \item{threads}{The number of worker threads; by default the cores this
    process may use, \code{parallelly::availableCores()} (which respects
    cgroups, CPU affinity, \code{mc.cores} and scheduler allocations such as
    \code{SLURM_CPUS_PER_TASK}). With 1 the segments run one after another
    on the calling thread. The threads never change the histories.}
  \item{segments}{The number of segments S, one whole number, or
    \code{"person"}: one segment for every person, so that each person draws
    from substreams of their own (S is then the number of persons). By
    default one segment for every 8192 persons or fewer:
    \code{S = max(1, ceiling(nrow(persons) / 8192))} (123 segments for
    \eqn{10^6} persons, 1221 for \eqn{10^7}), a count that depends on the
    number of persons alone. A Mersenne Twister object runs as one segment;
    more are refused.}
  \item{cpd}{How cigarettes per day are returned: \code{"none"},
    \code{"sparse"} or \code{"legacy"} (the texts of \code{runSimFromDataFrame}
    in the column \code{cigarettes_per_day}), or \code{"runs"}: a table of
    runs of constant intensity, read with \code{vlm_cpd_runs(result)}. By
    default the object's \code{cpd_format}.}
  \item{missing}{How an event that did not happen (never started, never
    quit, alive at the end of 2200) is written in the three age columns:
    \code{"-999"}, the engine's code, or \code{"NA"}. Every result helper
    reads both.}
  \item{dataset}{For \code{vlm_simulate}, \code{NULL}, or the path of a
    folder: the histories (and with \code{cpd = "runs"} the runs) are written
    there as Parquet files, chunk by chunk as the run goes, with a manifest
    written last, instead of being returned (see
    \code{\link{vlm_open_dataset}}); memory then holds one chunk of at most
    about four million persons (or one segment, when larger) at a time,
    whatever the number of persons. The persons' other columns are written
    too and must hold whole numbers, numbers, logical values or texts (a
    factor or a date is refused: convert it first). With \code{missing =
    "NA"} the ages are written as missing values. The folder is created when
    missing; it must be new, empty or the folder of an unfinished dataset.}
  \item{result}{What \code{vlm_simulate(..., cpd = "runs")} returned.}
}
\details{
  \strong{Segments.} The persons are cut into S consecutive segments, the
  first \code{nrow(persons) \%\% S} of them one person longer than the
  others. Segment k (from 0) at offset o with c persons draws from the run's
  RngStream seed moved on by \code{o \%/\% c} steps of four substreams, as
  \code{runSimFromDataFrame} does; within a segment the persons draw one
  after another. Workers take segments in turn from one counter, so a fast
  thread takes more of them; which thread runs a segment changes nothing.
  Segments of 8192 persons keep the cost of a segment (its random-number
  buffers and the jump of its streams) below one percent of its run, and
  give 64 threads work from about half a million persons on.

  \strong{One substream per person.} With \code{segments = "person"} (or any
  count at least the number of persons) person k (from 0) draws from the
  seed moved on by k steps: the four substreams 4k to 4k + 3, whatever the
  other persons draw. Such a run costs about as much as one with few
  segments (in the package's benchmark of \eqn{10^6} persons, about 1.2
  times on one thread and 1.15 times on 15): the
  persons run in blocks, the streams of each next group of persons are
  reached by one precomputed jump, and their first random numbers are drawn
  side by side in the processor's vector lanes. It is what paired
  comparisons need (\code{\link{vlm_compare}}): a person the scenario does
  not reach has the same history in both runs, whatever happens to the
  others.

  \strong{Runs of constant intensity.} For every person who smokes, one row
  per stretch of consecutive ages over which the person smokes the same
  whole number of cigarettes a day: \code{person} (the row of
  \code{persons}), \code{from_age} and \code{to_age} (both included) and
  \code{cpd}. The ages are those the \code{"sparse"} text lists (from the
  initiation age to the cessation age, or for a person who never quits to the
  age reached in the last simulated calendar year, and none above 99), cut at
  the age at death: a person smokes in the year of quitting and in the year
  of death, and a person who dies before the initiation age has no run. The
  values are those of the text (cigarettes per day truncated toward zero).
  Expanded age by age, the runs of a person are the sparse text up to the age
  at death.

  \strong{Notes and failures.} The run is quiet: its notes (a table file's
  rows skipped, say) come as messages, which \code{suppressMessages()}
  silences; nothing is printed to standard output. A failing segment stops
  the run with the engine's message, and nothing partial is returned. An
  interrupt (Ctrl-C, Esc) stops the threads and then the call. Progress
  (persons done) is reported to \pkg{progressr} when asked for, from R's
  thread.
}
\value{
  Simulated histories (\code{\link{vlm_histories}}): a data frame of the
  columns of \code{persons} in their order, then
  \code{smoking_initiation_age}, \code{smoking_cessation_age},
  \code{age_at_death} (-999, or NA, for never, or alive at the end) and, for
  \code{"sparse"} and \code{"legacy"}, \code{cigarettes_per_day}. Its
  attributes record the run: \code{persons}, \code{segments},
  \code{rng_strategy}, \code{seed}, \code{cpd}, \code{missing},
  \code{immediate_cessation_year}, \code{tables} (the four table paths) and
  what \code{\link{vlm_run_record}} needs; with \code{"runs"},
  \code{cpd_runs} holds the runs, which \code{vlm_cpd_runs()} returns as a
  data frame and \code{\link{vlm_cpd_long}} turns into a table by age.
  With \code{dataset}, a \code{vlm_dataset} object instead (see
  \code{\link{vlm_open_dataset}}): the rows read back are the columns of the
  result, the runs those of \code{vlm_cpd_runs()}.
}
\seealso{\code{\link{vlm_histories}} (printing, summaries, plots),
  \code{\link{vlm_cpd_long}}, \code{\link{vlm_run_record}} (reproducing a
  run), \code{\link{vlm_engine}}, \code{\link{VLMInterface}}
  (\code{runSimFromDataFrame}), \code{\link{vlm_run_future}} for clusters
  and batch schedulers, \code{\link{vlm_open_dataset}}.}
\examples{
vlm <- new(VLMInterface)
people <- data.frame(id = 1:2000, race = 0L, sex = rep(0:1, 1000),
                     birth_cohort = 1960L)
result <- vlm_simulate(vlm, people, threads = 2, cpd = "runs")
head(result)
head(vlm_cpd_runs(result))

# The same histories on one thread, and from runSimFromDataFrame with the
# same segments.
identical(vlm_simulate(vlm, people, threads = 1, cpd = "runs")$age_at_death,
          result$age_at_death)

# A cohort of 1000 women born in 1960, events that did not happen as NA.
women <- vlm_simulate_cohort(vlm, n = 1000, birth_cohort = 1960, sex = 1,
                             threads = 2, missing = "NA")
summary(women)
}
