\name{vlm_open_dataset}
\alias{vlm_open_dataset}
\alias{print.vlm_dataset}
\title{Read back the histories a run wrote to a dataset folder}
\description{
  Reads the histories that \code{vlm_run_future(..., dataset = path)} (or
  \code{vlm_run_future_fixed}, or \code{vlm_simulate} on one machine) wrote
  as Parquet files into a folder, or the runs of cigarettes per day written
  beside them: all of them, or some of their columns and segments. The rows
  are those of the in-memory run with the same segments, in the same order.
}
\usage{
vlm_open_dataset(path, columns = NULL, segments = NULL, table = "histories")
}
\arguments{
  \item{path}{The dataset folder, or the \code{vlm_dataset} object the run
    returned.}
  \item{columns}{\code{NULL} for every column, or names of the table's
    columns (each once), in the order wanted.}
  \item{segments}{\code{NULL} for every segment, or segment numbers (from 1 to
    the run's segment count): the rows of those segments (for
    \code{"cpd_runs"}, the runs of their persons), in run order.}
  \item{table}{\code{"histories"}, or \code{"cpd_runs"} for the runs of
    constant intensity of a run with \code{cpd = "runs"}.}
}
\details{
  \strong{The folder.} A run with a \code{dataset} writes, for each chunk of
  segments, one Parquet file \file{histories-FIRST-LAST.parquet} named after
  its first and last segment (ten digits each, so that the names sort in run
  order), where the chunk ran, and with \code{cpd = "runs"} a file
  \file{cpd_runs-FIRST-LAST.parquet} of the chunk's runs. Once every file is
  written, the caller writes \file{manifest.json}: the persons and segment
  count, the RNG strategy and seed, the cigarettes-per-day format, the
  configuration list that repeats the run on one machine
  (\code{new(VLMInterface, settings)} with the same \code{cpd_format}), the
  MD5 checksums of the four table files, the columns of each table with
  their types, and each file with its segments, first row, rows and bytes.
  The manifest is written last, under a temporary name and then renamed, so
  a folder without \file{manifest.json} is an unfinished dataset: the run
  failed or was interrupted. \code{vlm_open_dataset} refuses such a folder,
  and so does it a part that is missing or whose rows differ from the
  manifest's count. A new run into the folder of an unfinished dataset clears
  what the failed run left; a folder that holds a finished dataset or any
  other file is refused.

  \strong{One run at a time.} A run holds a lock on the folder (a
  subfolder \file{.velmora-lock} naming its machine and process) from its
  start to its manifest, and its workers write their files into a staging
  folder of the run's own, moved into place only when every file is there: a
  second run into the same folder is refused while the first one writes
  (\code{"Another run is writing a dataset in ..."}), and a worker of a run
  that was stopped finds its staging folder gone and writes nothing. A lock
  left by a run whose R process has ended (killed, say) is taken over by the
  next run on the same machine; one left on another machine must be removed
  by hand, as the message says.

  \strong{Memory.} \code{vlm_run_future} sends chunks of at most about four
  million persons to the workers when it writes a dataset (more chunks than
  workers when the run is larger), and \code{vlm_simulate} runs one such
  chunk at a time on its threads, writing each before the next: what a
  worker, or the one machine, holds at once is one chunk's histories.

  \strong{Other readers.} The files hold plain Parquet types only: INT32 for
  the person columns, the ages and the runs, UTF-8 strings for
  \code{cigarettes_per_day} (and for text columns of \code{vlm_simulate}'s
  persons, whose numbers and logical values are DOUBLE and BOOLEAN), no R or
  Arrow metadata. Any Parquet reader (arrow, DuckDB, polars, Spark) opens
  them, one by one or the folder's files of one table as a whole; the rows are
  in run order when the files are taken in the order of their names. The
  \code{person} of a run is the row of its person in the whole run, from 1.
}
\value{
  A data frame: the columns asked for, one row per person (or per run) of
  the segments asked for. With the default arguments it is \code{identical()}
  to the result of the same run without \code{dataset} taken
  \code{as.data.frame()} (for \code{vlm_run_future}, the data frame of
  \code{runSimFromDataFrame}; for \code{vlm_simulate}, every column of its
  result), or for \code{"cpd_runs"} to what \code{vlm_cpd_runs()} gives.
}
\seealso{\code{\link{vlm_run_future}}, \code{\link{vlm_simulate}}}
\examples{
library(future)
old_plan <- plan(sequential)
vlm <- new(VLMInterface)
vlm$cpd_format <- "none"
people <- data.frame(race = 0, sex = rep(0:1, 500), birth_cohort = 1960)
folder <- file.path(tempdir(), "velmora-dataset-example")
written <- vlm_run_future(vlm, people, segments = 4, dataset = folder)
written
histories <- vlm_open_dataset(folder)
identical(histories, as.data.frame(vlm_run_future(vlm, people, segments = 4)))
head(vlm_open_dataset(folder, columns = "age_at_death", segments = 2))
unlink(folder, recursive = TRUE)

# On one machine, with the runs of cigarettes per day.
vlm_simulate(vlm, people, threads = 2, cpd = "runs", dataset = folder)
head(vlm_open_dataset(folder, table = "cpd_runs"))
unlink(folder, recursive = TRUE)
plan(old_plan)
}
