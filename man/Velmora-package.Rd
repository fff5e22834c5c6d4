\name{Velmora-package}
\alias{Velmora-package}
\alias{Velmora}
\docType{package}
\title{Velmora: reproducible microsimulation of individual smoking histories}
\description{
  Velmora simulates individual smoking life courses. For each person, given a
  race code, a sex code (0 male, 1 female) and a year of birth, its native
  engine draws the age at which the person starts smoking, the age at which
  the person quits, the age at death and the cigarettes smoked per day at
  each age of smoking. The draws come from birth-cohort specific probability
  tables and from four named random streams (initiation, cessation,
  mortality, individual), so that every run can be repeated exactly.
}
\section{Where to start}{
  \describe{
    \item{A first run}{\code{\link{vlm_engine}} makes an engine object
      with named settings; \code{\link{vlm_simulate}} simulates a
      population given as a data frame (\code{vlm_simulate_cohort} one
      cohort) on all cores, into \link[=vlm_histories]{histories} that print,
      summarise and plot; \code{\link{vlm_cpd_long}} gives cigarettes per
      day by person and age; \code{\link{vlm_run_record}} records a run so
      that \code{vlm_reproduce} runs it again anywhere.}
    \item{The engine}{\code{\link{VLMInterface}}: settings, seeds, runs of a
      cohort (\code{runSimFromFixedValues}) or of a population given as a
      data frame (\code{runSimFromDataFrame}), reproducibility lists;
      \code{\link{vlm_engine}} lists the named-argument function for each of
      its tasks.}
    \item{The tables}{\link{vlm_default_tables} describes the shipped tables
      (sources, coverage, calibration, limits and the cigarettes-per-day
      categories); \code{\link{load_params}} switches to tables from zip
      bundles.}
    \item{Results}{\link{vlm-results} explains the columns and sentinels
      (\code{-999}); \code{\link{vlm_prevalence}}, \code{\link{vlm_initiation_ages}},
      \code{\link{vlm_survival}} and \code{\link{vlm_cpd_by_age}} summarise
      them; \link{vlm-methods} prints, summarises and plots the summaries.}
    \item{Policies}{\code{\link{vlm_scenario}} changes initiation or cessation
      from a calendar year on; \code{\link{vlm_compare}} runs base and
      scenario with common random numbers.}
    \item{Many cores and clusters}{\code{\link{vlm_run_future}} runs the
      segments of a run wherever a \pkg{future} plan sends them, with the
      histories of the one-machine run.}
  }
  The vignettes walk through all of it:
  \code{vignette("getting-started", package = "Velmora")} and
  \code{vignette("policy-scenarios", package = "Velmora")}.
}
\section{Citing}{
  \code{citation("Velmora")} gives the reference to cite.
}
\seealso{\code{browseVignettes("Velmora")}}
\keyword{package}
