\name{vlm_run_record}
\alias{vlm_run_record}
\alias{vlm_write_record}
\alias{vlm_read_record}
\alias{vlm_reproduce}
\alias{vlm_verify}
\alias{print.vlm_run_record}
\alias{format.vlm_run_record}
\alias{as.character.vlm_run_record}
\title{Run records: reproducing a run anywhere, and verifying a result}
\description{
  A run record holds everything needed to run a simulation again in a new R
  session, on another machine or with the package in another library: the
  persons (or their checksum), the settings, the number of segments, the
  tables and their checksums, the package version and, for tables of a
  \code{\link{vlm_scenario}}, the scenario's definition. \code{vlm_reproduce}
  runs it again; \code{vlm_verify} says whether a result is the recorded one.
}
\usage{
vlm_run_record(result, persons = TRUE)
vlm_write_record(record, file)
vlm_read_record(file)
vlm_reproduce(record, persons = NULL, tables = NULL, threads = NULL)
vlm_verify(record, result)

\method{print}{vlm_run_record}(x, ...)
\method{format}{vlm_run_record}(x, ...)
\method{as.character}{vlm_run_record}(x, ...)
}
\arguments{
  \item{result}{Histories as \code{\link{vlm_simulate}},
    \code{vlm_simulate_cohort}, \code{\link{vlm_run_future}} or
    \code{vlm_run_future_fixed} returned them, whole (not rows or columns
    taken from them). \code{vlm_verify} also takes a plain result data frame
    that has the three person columns.}
  \item{persons}{\code{vlm_run_record}: \code{TRUE} keeps the persons (every
    column of numbers, texts, logical values or factors; a cohort is kept as
    its request), \code{FALSE} only the checksum of their \code{race},
    \code{sex} and \code{birth_cohort}. \code{vlm_reproduce}: the persons, when
    the record keeps only their checksum (or to run given persons that have
    it).}
  \item{record}{A run record, as \code{vlm_run_record} made it, or read back
    by \code{vlm_read_record}, \code{readRDS()} or
    \code{jsonlite::fromJSON()}.}
  \item{file}{A path ending in \code{.json} (a JSON text) or \code{.rds}
    (\code{saveRDS}).}
  \item{tables}{The folder that now holds a record's own tables (those of a
    folder rather than the package's), on another machine say; by default
    the recorded folder.}
  \item{threads}{As for \code{\link{vlm_simulate}}: the threads never change
    the histories.}
  \item{x}{A run record.}
  \item{...}{Not used.}
}
\details{
  \strong{What a record holds.} Only texts, whole numbers and lists of
  them, so that it is the same after \code{saveRDS}/\code{readRDS} and after a
  JSON round trip (\code{as.character(record)} is its JSON text; numbers
  that are not whole are kept as texts of all their digits, which JSON
  writers would otherwise cut). Its parts: \code{software} (package, core
  and R versions), \code{run} (the function, persons and segments),
  \code{settings} (\code{rng_strategy}, \code{seeds}, \code{number_of_segments},
  \code{cpd_format}, \code{missing}, \code{immediate_cessation_year}),
  \code{tables}, \code{persons} and \code{checksums} (of the persons and of
  the histories).

  \strong{Tables.} The package's default tables are recorded as such, not by
  the path of a library: a record made on one machine runs on another with
  the default tables of its Velmora. Tables of a folder are recorded by
  their path (\code{tables} gives their new place). Tables of a scenario are
  recorded by the scenario's definition (its multipliers, calendar year,
  name and base tables): \code{vlm_reproduce} makes the scenario again with
  \code{vlm_scenario}, which writes its tables again when the cache no longer
  holds them. A multiplier function is kept as its source text and made
  again in an environment of its own: it must not use variables from
  outside it (\code{vlm_run_record} refuses one that does). Reproducing such
  a record runs that function: reproduce only records you trust. Every table
  is checked against its recorded checksum before anything runs.

  \strong{Reproducing.} \code{vlm_reproduce} builds an engine on the tables,
  sets the strategy, seeds and immediate-cessation year and runs
  \code{vlm_simulate} (or \code{vlm_simulate_cohort}) with the recorded
  persons, segments, \code{cpd} and \code{missing}: the histories of a run of
  \code{vlm_run_future} are those of \code{vlm_simulate} with the same
  segments. A record made by another version of Velmora gives a warning.

  \strong{Verifying.} \code{vlm_verify} compares the result's persons
  (\code{race}, \code{sex}, \code{birth_cohort}) and histories (the three
  ages, written as -999 or NA alike, and the cigarettes per day the run
  kept) with the record's checksums.
}
\value{
  \code{vlm_run_record} and \code{vlm_read_record}: a run record (a list of
  class \code{"vlm_run_record"}). \code{vlm_write_record}: \code{file},
  invisibly. \code{vlm_reproduce}: the histories of the run again.
  \code{vlm_verify}: \code{TRUE}, or \code{FALSE} with the attribute
  \code{differences}, a text for each difference found.
}
\seealso{\code{\link{vlm_simulate}}, \code{\link{vlm_histories}}; the
  engine's configuration lists (\code{getConfig}, \code{getReproConfig}) in
  \code{\link{VLMInterface}}.}
\examples{
vlm <- new(VLMInterface)
people <- data.frame(id = 1:500, race = 0L, sex = rep(0:1, 250),
                     birth_cohort = 1950L)
result <- vlm_simulate(vlm, people, threads = 2, cpd = "runs")
record <- vlm_run_record(result)
record
file <- tempfile(fileext = ".json")
vlm_write_record(record, file)

# In a new session, on another machine:
again <- vlm_reproduce(vlm_read_record(file))
vlm_verify(record, again)
vlm_verify(record, vlm_simulate(vlm, people, threads = 2, segments = 2,
                                cpd = "runs"))
}
