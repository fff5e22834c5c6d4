\name{vlm_run_future}
\alias{vlm_run_future}
\alias{vlm_run_future_fixed}
\alias{vlm_prevalence_pair}
\title{Runs whose segments run on future workers: all cores, clusters, batch schedulers}
\description{
  Splits a population run (or a fixed cohort) into segments and runs them,
  a chunk of consecutive segments per job, wherever the current
  \code{future::plan()} sends them: in this R
  session (\code{sequential}), on the cores of a workstation
  (\code{multisession}, \code{multicore}), on a set of machines
  (\code{cluster}) or as jobs of a batch scheduler (SLURM, SGE, LSF, Torque,
  OpenLava through \pkg{future.batchtools}). The histories are exactly those
  of the one-machine run with the same number of segments.
}
\usage{
vlm_run_future(vlm, persons, segments = NULL, summarise = NULL, combine = NULL,
               attach_run_info = FALSE, original_config = NULL, dataset = NULL,
               cpd = NULL)
vlm_run_future_fixed(vlm, n, race, sex, cohort_year, segments = NULL,
                     summarise = NULL, combine = NULL, attach_run_info = FALSE,
                     original_config = NULL, dataset = NULL, cpd = NULL)
vlm_prevalence_pair(by = c("age", "year"), ages = NULL, years = NULL,
                    group = "sex", race = NULL, sex = NULL, birth_cohort = NULL)
}
\arguments{
  \item{vlm}{A \code{VLMInterface} object: its settings (tables, RNG strategy
    and seeds, \code{cpd_format}, immediate-cessation year) define the run.
    It is read, never changed: its settings and its record of the last run
    stay as they were. Its \code{output_file} must be empty.}
  \item{persons}{A data frame as for \code{runSimFromDataFrame}: columns
    \code{race}, \code{sex} and \code{birth_cohort}, one person per row.}
  \item{n, cohort_year}{The fixed cohort, as for
    \code{runSimFromFixedValues(n, race, sex, cohort_year)}: \code{n} persons
    of one race, sex and year of birth (whole numbers).}
  \item{race, sex}{For \code{vlm_run_future_fixed}, the cohort's race and sex.
    For \code{vlm_prevalence_pair}, as for \code{\link{vlm_prevalence}}.}
  \item{segments}{The number of segments S, or \code{"person"} for one
    segment per person (each on substreams of their own). By default the object's
    \code{number_of_segments} when it is set (1 or more); otherwise one
    segment for every 8192 persons or fewer (the count of
    \code{\link{vlm_simulate}}, which depends on the number of persons alone,
    so any plan gives the same histories), and a message names the count. A
    Mersenne Twister object runs as one segment; more are refused.}
  \item{summarise}{\code{NULL} to return the histories, or a function of one
    segment's result data frame, run on the worker; only its value travels
    back. The data frame holds the segment's rows of the whole result, with
    the columns of the whole result (a person column left out of the whole
    result, because it is constant over the run, is left out here too).}
  \item{combine}{A function of the list of \code{summarise} values, in
    segment order, run on the caller. By default data frames are bound with
    \code{rbind} and numeric vectors or arrays added: without names, when
    they have one shape, by position; with names (or dimnames for every
    dimension), by name, a name that a value lacks counting as 0 there, so
    that tables of segments that saw different categories add up to the
    table of the whole run (names in the order they first appear). Values
    that fit neither rule are refused.}
  \item{attach_run_info}{\code{TRUE} returns the bundle of the one-machine
    run, \code{list(results, original_config, repro_config, run_info)}.}
  \item{original_config}{Stored as the bundle's \code{original_config}; by
    default an empty list (\code{vlm_run_future}) or the request
    (\code{vlm_run_future_fixed}).}
  \item{dataset}{\code{NULL}, or the path of a folder: the histories (and
    with \code{cpd = "runs"} the runs) are written there as Parquet files,
    each chunk's on the worker that ran it, with a manifest written last,
    instead of being returned (see \code{\link{vlm_open_dataset}}). The
    folder is created when missing; it must be new, empty or the folder of an
    unfinished dataset, and on a cluster it must lie on a file system that the
    caller and the workers share. One run at a time writes into a folder. With
    \code{summarise} as well, the summaries are returned and the histories
    written.}
  \item{cpd}{How cigarettes per day are returned, as in
    \code{\link{vlm_simulate}}: \code{"none"}, \code{"sparse"},
    \code{"legacy"} or \code{"runs"}; by default the object's
    \code{cpd_format}. With \code{"runs"} the histories carry the runs that
    \code{vlm_simulate(vlm, persons, segments = S, cpd = "runs")} gives, read
    with \code{vlm_cpd_runs()}; \code{"runs"} cannot be combined with
    \code{summarise}, which sees a segment's histories as a data frame.}
  \item{by, ages, years, group, birth_cohort}{As for
    \code{\link{vlm_prevalence}}; years
    must be given for \code{by = "year"}, so that every segment counts the
    same calendar years.}
}
\details{
  \strong{Exactness.} Segment k of a run of n persons in S segments holds the
  rows the one-machine run gives it (one row more than the others while
  k is below n modulo S, counting from 0). On one machine, its strategy draws from the run's
  streams moved on by \code{s = offset \%/\% rows} calls of the engine's
  substream step (four MRG32k3a substreams each). On the workers,
  consecutive segments are grouped into chunks, one per worker of the plan
  (\code{future::nbrOfWorkers()}; one per segment when the plan sets no
  limit; more when a dataset run would give a chunk more than about four
  million persons). A chunk runs as one job, in a fresh \code{VLMInterface}
  built from \code{vlm$getConfig()}, as that part of the whole run: the
  engine is given the run's person count, its segment count and the chunk's
  segments, and gives every segment of the chunk its rows and the s it has in
  the one-machine run, so every segment draws the same numbers, on however
  many threads the job runs. The results of all segments are assembled as the
  one-machine run assembles them: with \code{summarise = NULL} the result,
  taken \code{as.data.frame()}, is \code{identical()} to
  \code{vlm$runSimFromDataFrame(persons)} (or
  \code{vlm$runSimFromFixedValues(n, race, sex, cohort_year)}) after
  \code{vlm$number_of_segments <- S}: every column in all three
  \code{cpd_format} encodings, the person columns kept or left out by their
  constancy over the whole run, row names and column types.

  \strong{Checks before dispatch.} The persons are checked, and the tables
  read, on the caller before any segment is sent, with the messages of
  \code{runSimFromDataFrame} (and of \code{runSimFromFixedValues} for a fixed
  cohort); a missing table or a person the tables cannot take stops the call
  before anything runs.

  \strong{Threads in each job.} A chunk runs on the engine's threads, as many
  as \code{parallelly::availableCores()} reports where it runs: one in a
  multisession or multicore worker (the plan's workers are the cores), the
  job's allocation on a scheduler's node (\code{--cpus-per-task}, from the
  template's \code{ncpus} resource), the cores this session may use under
  \code{plan(sequential)}. The results never depend on it. With
  \code{attach_run_info = TRUE}, \code{run_info$threads} gives the threads of
  each chunk.

  \strong{Workers and tables.} Every worker reads the tables from the
  object's paths (a relative \code{input_data_folder} is taken from the
  caller's working folder). On a cluster or a batch scheduler the paths must
  therefore exist on every node: a shared file system, or the package's
  default tables installed at the same place. Each R process reads a set of
  tables once and keeps it for the chunks and calls that follow (a
  multisession worker lives as long as the plan, a forked worker starts with
  the caller's), while each of the four files keeps its size, modification
  time and checksum; the caller computes the checksums for each call, and a
  worker whose files are not those (another node without the caller's files,
  or a file changed while the run starts) stops the run with an error naming
  the table. Workers need the same version of the package, found through
  their own library paths: multisession workers are given the caller's
  \code{.libPaths()}, but the R of a batch job reads \code{R_LIBS} as it
  finds it, relative entries against its own working folder, so give that
  variable absolute paths. (The call does not rewrite the caller's
  environment to hand its paths over: on another node they need not be
  right.)

  \strong{What travels.} Each chunk is one future whose expression calls a
  function of the package's namespace with one argument list: the settings
  once, the chunk's persons packed one integer each (checked and packed on
  the caller in one call), and the tables' checksums. Only \code{summarise}
  travels as a global, with the variables of the caller's session it uses.
  The histories come back as integers too, packed (the three ages of a
  person in one integer; cigarettes per day as runs of constant intensity, a
  byte per person and an integer per run); the \code{"sparse"} and
  \code{"legacy"} texts are made on the caller from runs of the ages the
  texts list, exactly the engine's texts, and only when they are asked for.
  The caller collects each job as it resolves and writes its rows into the
  columns of the whole run while the other jobs run; no more jobs run at
  once than the plan has workers. R's sockets delay small writes (Nagle's
  algorithm) unless \code{options(socketOptions = "no-delay")} is set before
  \code{plan()}: a cluster future sends each of its globals in a call that
  waits for its answer, so globals of a few kilobytes cost some 40 ms each,
  one future after another. The arguments travel in the message that launches
  the future, which the caller does not wait on, so the chunks are launched at
  once and their waits overlap; a call still waits once, some 40 ms, for the
  last of them. Setting the option before creating a multisession or cluster
  plan removes that wait too (the package does not change the option).

  \strong{A batch scheduler.} The package ships a SLURM template for
  \pkg{future.batchtools},
  \code{system.file("templates", "slurm.tmpl", package = "Velmora")}: one
  job per chunk, on one node, with these optional \code{resources}:
  \code{ncpus} (\code{--cpus-per-task}, 1 by default: the threads each job
  runs on), \code{memory}
  (\code{--mem}: megabytes, or a text such as \code{"4G"}), \code{walltime}
  (\code{--time}: minutes, or a text such as \code{"02:00:00"}),
  \code{partition}, and \code{r_libs} (absolute library folders for the
  job's R, when the submitting session's \code{R_LIBS} is not right on the
  nodes). Give \code{segments} (or the object's \code{number_of_segments})
  and \code{workers} of the plan: chunks are one per worker of the plan, one
  per segment when it sets no limit. batchtools finds the jobs in the queue by
  the \code{USER} environment variable of the submitting session.

  \strong{Failures.} A segment that fails stops the call with an error of
  class \code{vlm_segment_error} whose message names the segment and its rows
  and carries the engine's message (or that of \code{summarise}); when the
  engine run of a chunk fails as a whole (a table a node cannot read, say),
  the message names the segments of that run (\code{"Segments 1 to 4 of 8
  (rows ...) failed: ..."}) and the condition's \code{segment} field holds
  their numbers. No partial result is returned. Output and warnings of the workers are relayed to the
  caller by the future framework.

  \strong{Progress.} Each finished segment signals one step of a
  \pkg{progressr} progressor, as the chunk's engine run finishes it (steps
  of several segments are taken together when a chunk holds many small
  ones): wrap the call in
  \code{progressr::with_progress()}, or call
  \code{progressr::handlers(global = TRUE)} once, to see a progress bar with
  any plan. Nothing is shown otherwise. On one machine,
  \code{runSimFromDataFrame} and \code{runSimFromFixedValues} report their
  persons the same way.

  \strong{Cost.} A call costs, besides the simulation, the checks on the
  caller, a table load per worker process (and again when a table file
  changes), the transfer of the persons out and of the results back (four
  bytes a person each way, and four bytes more for each run of cigarettes
  per day), and on the caller the columns of the whole run (with
  \code{"sparse"} or \code{"legacy"}, the making of the texts, which
  \code{cpd = "none"} or \code{"runs"}, \code{summarise} or \code{dataset}
  avoid). Starting the workers is paid once, when \code{plan()} is set.

  \strong{Results larger than memory.} With \code{dataset}, each chunk writes
  its histories (and its runs) where it ran and only a short entry (file,
  rows, bytes) travels back; the caller writes the manifest once every chunk
  has written its files, so an interrupted or failed run leaves no manifest
  and its folder is recognisably unfinished. \code{\link{vlm_open_dataset}} reads the
  dataset back, whole or by columns and segments: the same rows as the
  in-memory run with the same segments.

  \strong{Summaries that add across segments.} For runs too large to return,
  \code{summarise} reduces each segment where it ran.
  \code{vlm_prevalence_pair()} gives a ready pair, \code{list(summarise,
  combine)}: \code{summarise} counts one segment with
  \code{\link{vlm_prevalence}}, \code{combine} adds the counts of all
  segments and returns exactly what \code{vlm_prevalence()} returns for the
  whole result.

  \strong{Reproducing on one machine.} The segment count is what the result
  depends on besides the settings: with the same S,
  \code{vlm$number_of_segments <- S; vlm$runSimFromDataFrame(persons)} gives
  the same histories. With \code{attach_run_info = TRUE} the bundle's
  \code{repro_config} records S as \code{number_of_segments} (it is the list
  \code{getReproConfig()} gives after the one-machine run; apply it with
  \code{new(VLMInterface, repro_config)} and set the same \code{cpd_format}),
  and \code{run_info} adds \code{segments} and \code{future_plan}.
}
\value{
  \code{vlm_run_future}, \code{vlm_run_future_fixed}: the simulated
  histories (\code{\link{vlm_histories}}: the one-machine result data frame,
  with the runs of cigarettes per day for \code{cpd = "runs"}), or the
  combined summaries, or with \code{dataset} and no \code{summarise} a
  \code{vlm_dataset} object (its \code{path}, \code{persons},
  \code{segments}, \code{columns} and \code{files}, a data frame of file
  names, rows and bytes), or with \code{attach_run_info = TRUE} the bundle
  holding either as \code{results} (the histories as the plain data frame of
  the one-machine bundle, unless they carry runs). \code{vlm_prevalence_pair}: a list of the
  two functions \code{summarise} and \code{combine}.
}
\seealso{\code{\link{vlm_simulate}} (all the cores of one machine, on threads),
  \code{\link{vlm_advance_seed}}, \code{\link{VLMInterface}},
  \code{\link{vlm_prevalence}}, \code{\link{vlm_open_dataset}};
  \code{future::plan()},
  \code{progressr::with_progress()}.}
\examples{
library(future)
# For multisession or cluster plans, set options(socketOptions = "no-delay")
# first: see "What travels" above.
old_plan <- plan(sequential)  # or plan(multisession) to use every core

vlm <- new(VLMInterface)
vlm$cpd_format <- "none"
people <- data.frame(race = 0, sex = rep(0:1, 500), birth_cohort = 1960)
histories <- vlm_run_future(vlm, people, segments = 4)
head(histories)

# The same histories on one machine, with the same number of segments.
vlm$num_threads <- 1
vlm$number_of_segments <- 4
identical(as.data.frame(histories), vlm$runSimFromDataFrame(people))

# Prevalence by age without returning the histories.
pair <- vlm_prevalence_pair(ages = c(20, 40, 60), birth_cohort = 1960)
vlm_run_future(vlm, people, summarise = pair$summarise, combine = pair$combine)

# A fixed cohort, with a progress bar.
progressr::with_progress(
  cohort <- vlm_run_future_fixed(vlm, 1000, race = 0, sex = 1, cohort_year = 1970)
)
nrow(cohort)
plan(old_plan)
}
