\name{vlm_default_tables}
\alias{vlm_default_tables}
\alias{cigarettes_per_day}
\title{The default parameter tables: sources, coverage, calibration and limits}
\description{
  A new \code{\link{VLMInterface}} reads the four tables installed in the
  package's \file{extdata/2018} folder
  (\code{system.file("extdata", "2018", package = "Velmora")}): plausible
  United States smoking histories for single-year birth cohorts 1890 to 2100,
  both sexes, all races together (race 0). They are built from public
  aggregate figures only, by a script kept with the package's sources
  (\file{data-raw/make_default_tables.R}), and checked against published
  figures by simulation with the package.
}
\section{Files and coverage}{
  \tabular{lll}{
    \bold{File} \tab \bold{Layout} \tab \bold{Content} \cr
    \file{smok/initiation.csv} \tab \code{SEX,AGE,1890,...,2100} \tab
      probability that a never-smoker starts smoking at each age 0-99 \cr
    \file{smok/cessation.csv} \tab the same \tab
      probability that a current smoker quits for good at each age 0-99 \cr
    \file{smok/cpd.csv} \tab \code{SEX,START_YOB,END_YOB,AGE,CAT0..CAT4} \tab
      distribution of the cigarettes-per-day category among those who
      started, every cohort and age 0-99 \cr
    \file{mort/acm.csv} \tab \code{SEX,YOB,AGE,NEVER_SMOKER,CURRENT_SMOKER,...} \tab
      annual probability of death of never and current smokers, birth years
      1890-2100, ages 0-109 (1 at 109)
  }
  Sex 0 is male, 1 female; race 0 (\dQuote{All Races}) is the only race.
  Birth cohorts run from 1890 to 2100 in single years, so calendar years
  from 1890 on are covered: the adults (18 and over) of 1965 are 18 to 75
  years old, those of 1980 18 to 90. A run goes on to the last simulated
  calendar year, 2200. Probabilities carry 6 significant digits and a CPD
  row sums to 1. The engine derives the risk of former smokers from the two
  mortality values with its own decay by time since quitting, quit age and
  average cigarettes per day; the four further mortality columns are 0.
}
\section{Cigarettes per day}{
  The CPD table gives, for each cohort, sex and age, the probabilities of
  five intensity categories. The engine draws a category for every year of
  smoking (keeping a smoker's rank from year to year) and records its
  value:
  \tabular{lll}{
    \bold{Category} \tab \bold{Value} \tab \bold{Reported cigarettes per day} \cr
    \code{CAT0} \tab 3 \tab 1-5 \cr
    \code{CAT1} \tab 10 \tab 6-14 \cr
    \code{CAT2} \tab 20 \tab 15-24 \cr
    \code{CAT3} \tab 30 \tab 25-34 \cr
    \code{CAT4} \tab 40 \tab 35 or more
  }
  Every number in a \code{cigarettes_per_day} text, a run of
  \code{\link{vlm_cpd_runs}} or a row of \code{\link{vlm_cpd_long}} of a
  run on these tables is one of 3, 10, 20, 30 and 40: the value that stands
  for its category, not a count reported by a person. Means such as the \code{mean_cpd} of
  \code{\link{vlm_cpd_by_age}} are means of these values. (Tables of one's
  own may have a sixth category; the engine gives it the value 60.)
}
\section{How the tables are built}{
  \enumerate{
    \item \emph{All-cause mortality}: United States life tables 1940-2014
      (NCHS, as \code{survival::survexp.us}). Before 1940 the 1940 rates are
      back-cast with 1\% a year improvement; after 2014 they improve by 1\%
      a year to 2050 and 0.5\% a year to 2100, then stay constant. A cohort's
      rate at age \eqn{x} is the period rate of year cohort + \eqn{x}.
    \item \emph{Smokers' relative risk} (current against never smokers, all
      causes): a plateau of 3.0 at ages 35-64 in the 2000s (Jha et al., NEJM
      2013; Thun et al., NEJM 2013), rising linearly from 1.7 (men) and 1.4
      (women) in 1960; no excess up to age 14, rising to the plateau at 35,
      falling from 65 to half at 85 and a fifth at 100.
    \item \emph{Never and current smokers' risks}: the all-cause probability
      split so that the expected deaths of every cohort equal the life-table
      deaths, given the shares of never, current and former smokers at that
      age.
    \item \emph{Initiation}: for cohorts from 1950, 86.9\% of eventual smokers
      have started by 18 and 98.6\% by 26 (NSDUH 2012, in the 2014 Surgeon
      General's report); earlier cohorts, women above all, started later. The
      share who ever smoke follows the NHIS-based cohort reconstructions
      (Harris 1983; NCI Monograph 8, 1997): about 79\% of men born 1920 and
      55\% of women born 1930 by 35, falling to about 5\% (men) and 3.5\%
      (women) for cohorts born from 2010 on.
    \item \emph{Cessation}: an age profile times a calendar level that never
      falls: 0.5\% a year in 1940, 1.6\% in 1955, 2.4\% from 1965 to 2005,
      3.7\% in 2016 and after.
    \item \emph{Cigarettes per day}: log-normal around a median of 18.5 (men)
      and 14 (women) at ages 35-55 in 1965, lower in adolescence and old age,
      following the calendar trend of consumption per smoker (MMWR
      2016;65:1205): about half of smokers in the 20 and over categories in
      1965, 29\% in 2015.
  }
}
\section{Calibration}{
  Six parameters of the cessation trend and a level and cohort trend of
  ever-smoking per sex are fitted by weighted least squares to NHIS adult
  current smoking 1965-2018 (all adults; by sex; by age group 18-24, 25-44,
  45-64 and 65+ in 2005-2018) and to quit ratios of about 25\% (1965), 50\%
  (2005) and 59\% (2016), with an analytic model of each cohort's expected
  life course under the engine's rules. Period figures weight the cohorts by
  US live births.

  A recorded simulation of 50,000 persons per cohort and sex meets all 50
  targets: adult current-smoking prevalence within -0.9 to +1.6 percentage
  points of NHIS for all adults, within 2.3 by sex and 2.8 by age group;
  quit ratios within 1.0 point; period life expectancy at birth within 0.2
  years of the life tables.
}
\section{Limits}{
  \itemize{
    \item One population (race 0) and no migration: period figures are
      births times simulated survival, so older adults of the immigrant-rich
      early century are under-represented.
    \item The tables start with the 1890 cohort: early calendar years cover
      only the younger adults (18-75 in 1965; the oldest smoked less).
    \item Projections beyond 2018 hold the 2016 quitting level, the
      cohort-2010 ever-smoking level, the 2025 consumption per smoker and
      the stated mortality improvement: they are defaults, not forecasts.
  }
  Other tables are read from another folder (\code{input_data_folder}), from
  zip bundles (\code{\link{load_params}}) or made from these by
  \code{\link{vlm_scenario}}.
}
\seealso{\code{\link{VLMInterface}}, \link{vlm-results}.}
\examples{
folder <- system.file("extdata", "2018", package = "Velmora")
list.files(folder, recursive = TRUE)
read.csv(file.path(folder, "smok", "cpd.csv"), nrows = 3)
vlm <- new(VLMInterface)
shape <- vlm$get_data_shape()
shape[c("num_sexes", "num_cohorts")]
}
