\name{vlm_write_file}
\alias{vlm_write_file}
\alias{vlm_run_legacy}
\title{Runs that write files: data lines, and legacy configuration files}
\description{
  \code{vlm_write_file} simulates persons into a file of data lines wrapped
  in run-information tags, as \code{runSimFromDataFrame(persons, file)}
  writes it; \code{vlm_run_legacy} runs a legacy key=value configuration
  file, as \code{LegacyRunWebVersion} does. Both are quiet: what the engine
  prints comes as messages.
}
\usage{
vlm_write_file(vlm, persons, file, segments = NULL)
vlm_run_legacy(config_file)
}
\arguments{
  \item{vlm}{An engine object: its tables, strategy, seeds and
    \code{cpd_format} define the run. It is not changed.}
  \item{persons}{A data frame with the columns \code{race}, \code{sex} and
    \code{birth_cohort}, checked as \code{\link{vlm_simulate}} checks them.}
  \item{file}{The file to write (its folder must exist).}
  \item{segments}{The number of segments; by default the object's
    \code{number_of_segments}, one segment when automatic. A file run takes
    one thread, and its segments draw from the substreams of their segment
    number: with segments of unequal sizes the histories differ from those of
    an in-memory run with as many segments.}
  \item{config_file}{The path of a legacy configuration file: everything
    about the run (tables, persons, output and error files) comes from it.}
}
\value{
  \code{file} or \code{config_file}, invisibly.
}
\seealso{\code{\link{VLMInterface}}, \code{\link{vlm_engine}}.}
\examples{
vlm <- new(VLMInterface)
out <- tempfile(fileext = ".txt")
vlm_write_file(vlm, data.frame(race = 0, sex = 0:1, birth_cohort = 1960), out)
grep(";", readLines(out), value = TRUE)
}
