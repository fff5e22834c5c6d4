\name{vlm_open_dataset}
\alias{vlm_open_dataset}
\alias{print.vlm_dataset}
\title{Read back the histories a run wrote to a dataset folder}
\description{
  Reads the histories that \code{vlm_run_future(..., dataset = path)} (or
  \code{vlm_run_future_fixed}) wrote as Parquet files into a folder: all of
  them, or some of their columns and segments. The rows are those of the
  in-memory run with the same segments, in the same order.
}
\usage{
vlm_open_dataset(path, columns = NULL, segments = NULL)
}
\arguments{
  \item{path}{The dataset folder, or the \code{vlm_dataset} object the run
    returned.}
  \item{columns}{\code{NULL} for every column, or names of the dataset's
    columns (each once), in the order wanted.}
  \item{segments}{\code{NULL} for every segment, or segment numbers (from 1 to
    the run's segment count): the rows of those segments, in run order.}
}
\details{
  \strong{The folder.} A run with a \code{dataset} writes, for each engine run
  of a chunk, one Parquet file \file{histories-FIRST-LAST.parquet} named
  after its first and last segment (ten digits each, so that the names sort in
  run order), on the worker where the chunk ran. Once every file is written,
  the caller writes \file{manifest.json}: the persons and segment count, the
  RNG strategy and seed, the cigarettes-per-day format, the configuration list
  that repeats the run on one machine (\code{new(VLMInterface, settings)} with
  the same \code{cpd_format}), the MD5 checksums of the four table files, the
  columns with their types, and each file with its segments, first row, rows
  and bytes. The manifest is written last, under a temporary name and then
  renamed, so a folder without \file{manifest.json} is an unfinished dataset:
  the run failed or was interrupted. \code{vlm_open_dataset} refuses such a
  folder, and so does it a part that is missing or whose rows differ from the
  manifest's count. A new run into the folder of an unfinished dataset clears
  what the failed run left; a folder that holds a finished dataset or any
  other file is refused.

  \strong{Other readers.} The files hold plain Parquet types only: INT32 for
  the person columns and the ages, UTF-8 strings for
  \code{cigarettes_per_day}, no missing values, no R or Arrow metadata. Any
  Parquet reader (arrow, DuckDB, polars, Spark) opens them, one by one or the
  folder as a whole; the rows are in run order when the files are taken in the
  order of their names.
}
\value{
  A data frame: the columns asked for, one row per person of the segments
  asked for. With the default arguments it is \code{identical()} to the result
  of the same run without \code{dataset}.
}
\seealso{\code{\link{vlm_run_future}}}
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
identical(histories, vlm_run_future(vlm, people, segments = 4))
head(vlm_open_dataset(folder, columns = "age_at_death", segments = 2))
unlink(folder, recursive = TRUE)
plan(old_plan)
}
