\name{vlm-results}
\alias{vlm-results}
\title{Reading simulated histories: columns, sentinels and conventions}
\description{
  The result helpers (\code{\link{vlm_prevalence}},
  \code{\link{vlm_initiation_ages}}, \code{\link{vlm_cessation_ages}},
  \code{\link{vlm_survival}}, \code{\link{vlm_cpd_by_age}},
  \code{\link{vlm_parse_cpd}}, \code{\link{vlm_cpd_long}}) take the
  \link[=vlm_histories]{histories} of \code{\link{vlm_simulate}} or
  \code{\link{vlm_run_future}}, the result data frame of
  \code{runSimFromDataFrame} or \code{runSimFromFixedValues} as it is, or the
  bundle returned with \code{attach_run_info = TRUE}. An event that did not
  happen is -999 in the engine's results, and NA in those of
  \code{vlm_simulate(..., missing = "NA")}: every helper reads both.
}
\section{Result columns}{
  \describe{
    \item{\code{race}, \code{sex}, \code{birth_cohort}}{Present only when they
      vary between persons. When a run leaves one out, give its value as the
      helper's argument of the same name (one value, or one per row, e.g. the
      column of the input data frame). A bundle supplies them from its
      \code{repro_config} (\code{race}, \code{sex}, \code{cohort_year}) when
      recorded. A column neither present nor given is unknown: it does not
      split groups, and prevalence by calendar year needs the birth cohort.}
    \item{\code{smoking_initiation_age}}{Age at which the person starts
      smoking; \code{-999} for a never-smoker.}
    \item{\code{smoking_cessation_age}}{Age at which the person quits;
      \code{-999} when the person never quits (or never starts).}
    \item{\code{age_at_death}}{Age at death; \code{-999} when the person is
      alive at the end of the last simulated calendar year, 2200.}
    \item{\code{cigarettes_per_day}}{Text of the cigarettes smoked per day from
      the initiation age to the cessation age (or, for a person who never
      quits, to the age reached in 2200), ages above 99 left out. Encoding
      \code{"sparse"}: values only, \code{"10, 10, 15"}, the first at the
      initiation age; \code{"legacy"}: \code{"17 (10), 18 (10), 19 (15)"},
      age and value. Empty for a never-smoker. Absent when the run used
      \code{cpd_format = "none"}. The engine also writes values for the age of
      quitting and for ages after death.}
  }
}
\section{Status at an age}{
  An age \eqn{a} stands for the year of life at age \eqn{a} (calendar year
  birth cohort + \eqn{a}), and a status is the one at the end of that year.
  Events of an age have happened by its end:
  \itemize{
    \item \emph{dead} at \eqn{a}: \code{age_at_death} \eqn{\le a} (not
      \code{-999}); a person who dies at 60 is counted alive up to age 59;
    \item \emph{current smoker}: alive, \code{smoking_initiation_age}
      \eqn{\le a} (not \code{-999}), and \code{smoking_cessation_age}
      \eqn{> a} or \code{-999}; a person starting at 15 smokes from age 15;
    \item \emph{former smoker}: alive, started, and
      \code{smoking_cessation_age} \eqn{\le a}; a person quitting at 30 is a
      former smoker from age 30 (one who starts and quits at 18 is never a
      current smoker);
    \item \emph{never smoker}: alive and not started by \eqn{a}.
  }
  This matches the engine's mortality risks: from the initiation age on a
  person is at smoker risk, from the cessation age on at former-smoker risk.
  Ages after 2200 (birth cohort + \eqn{a > 2200}) have no status and are
  left out of every count.

  The engine draws the initiation and cessation ages before the age at death,
  so a record may carry an initiation or cessation age above its
  \code{age_at_death}: such events never happened and count nowhere (the age
  distributions count them only when asked to). An event at the age of death
  has happened.
}
\seealso{\code{\link{vlm_plot_overview}} for a two-panel summary picture.}
