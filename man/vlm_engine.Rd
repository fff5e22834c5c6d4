\name{vlm_engine}
\alias{vlm_engine}
\alias{vlm_config}
\title{An engine object with named settings, and its configuration list}
\description{
  \code{vlm_engine} makes an engine object (\code{\link{VLMInterface}}) on
  given tables with given settings, by name; \code{vlm_config} returns the
  configuration list of an object's settings, or of its last run.
}
\usage{
vlm_engine(tables = NULL, seed = NULL, rng_strategy = NULL, cpd_format = NULL,
           immediate_cessation_year = NULL, config = NULL)
vlm_config(vlm, last_run = FALSE, debug = FALSE)
}
\arguments{
  \item{tables}{\code{NULL}: the package's default tables
    (\code{\link{vlm_default_tables}}). A folder holding
    \code{smok/initiation.csv}, \code{smok/cessation.csv},
    \code{mort/acm.csv} and \code{smok/cpd.csv}; or a character vector of
    four files named \code{initiation}, \code{cessation}, \code{mortality}
    and \code{cpd}. Zip bundles: \code{\link{load_params}}.}
  \item{seed}{Six numbers (the MRG32k3a seed of the \code{"RngStream"}
    strategy) or four (the Mersenne Twister seeds); \code{NULL}: the
    strategy's default.}
  \item{rng_strategy}{\code{"RngStream"} (the default) or
    \code{"MersenneTwister"}, which runs one segment on one thread.}
  \item{cpd_format}{How runs return cigarettes per day: \code{"sparse"} (the
    default), \code{"legacy"} or \code{"none"}; \code{\link{vlm_simulate}}
    also takes \code{cpd = "runs"}.}
  \item{immediate_cessation_year}{A calendar year from which every smoker
    quits, 0 (the default) for none.}
  \item{config}{A configuration list (\code{vlm_config}, \code{getConfig}) to
    start from; the other arguments change it.}
  \item{vlm}{An engine object.}
  \item{last_run}{\code{FALSE}: the settings as they are
    (\code{getConfig}); \code{TRUE}: those of the object's last run of
    \code{runSimFromDataFrame} or \code{runSimFromFixedValues}
    (\code{getReproConfig}). Runs of \code{vlm_simulate} leave the object
    alone; their record is \code{\link{vlm_run_record}}.}
  \item{debug}{Adds the RNG fingerprint, package, R and memory details.}
}
\details{
  The engine object's methods take their arguments by position and choose
  among overloads by their number. These functions, with
  \code{\link{vlm_simulate}}, \code{vlm_simulate_cohort},
  \code{\link{vlm_write_file}}, \code{\link{vlm_run_legacy}},
  \code{\link{load_params}} and \code{\link{vlm_run_record}}, are the
  named-argument way to every task:

  \tabular{ll}{
    \bold{Task} \tab \bold{Function (method or property)} \cr
    an engine on tables, seeds, strategy \tab \code{vlm_engine()} (\code{new(VLMInterface)}, properties) \cr
    tables from zip bundles \tab \code{load_params()} \cr
    run a population \tab \code{vlm_simulate()} (\code{runSimFromDataFrame}) \cr
    run a fixed cohort \tab \code{vlm_simulate_cohort()} (\code{runSimFromFixedValues}) \cr
    write a file of data lines \tab \code{vlm_write_file()} (\code{runSimFromDataFrame(df, file)}) \cr
    read the configuration \tab \code{vlm_config()} (\code{getConfig}, \code{getReproConfig}) \cr
    apply a configuration \tab \code{vlm_engine(config = )} (\code{useConfig}) \cr
    a legacy configuration file \tab \code{vlm_run_legacy()} (\code{LegacyRunWebVersion}) \cr
    reproduce a run \tab \code{vlm_run_record()}, \code{vlm_reproduce()}, \code{vlm_verify()} \cr
  }
  Methods without arguments (\code{get_data_shape()},
  \code{get_current_seeds()}, \code{get_rng_state_fingerprint()}) need none.
}
\value{
  \code{vlm_engine}: a new engine object. \code{vlm_config}: a
  configuration list.
}
\seealso{\code{\link{VLMInterface}} for every setting.}
\examples{
vlm <- vlm_engine(seed = c(1, 2, 3, 4, 5, 6), cpd_format = "none")
vlm
config <- vlm_config(vlm)
config$seeds
again <- vlm_engine(config = config)
identical(again$get_current_seeds(), vlm$get_current_seeds())
}
