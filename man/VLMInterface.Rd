\name{VLMInterface}
\alias{VLMInterface}
\alias{Rcpp_VLMInterface-class}
\alias{format.Rcpp_VLMInterface}
\alias{show,Rcpp_VLMInterface-method}
\title{The Velmora simulation engine}
\description{
  \code{VLMInterface} is the reference class through which R reaches the
  simulation engine (module \code{VovazarEvizudade}). An object holds the
  settings of the next run (input tables, random-number strategy and seeds,
  segmentation, output) and a record of the last completed run. It holds no
  tables: every run and every call that needs the tables reads them afresh
  from the files its settings name.
}
\section{Construction}{
  \describe{
    \item{\code{new(VLMInterface)}}{An engine with the factory defaults. The
      default input folder is the first of the package's data layouts that
      exists (\file{extdata/2018} first), else \code{"./extdata/"}.}
    \item{\code{new(VLMInterface, config)}}{Starts from the defaults and applies
      the configuration list \code{config} as \code{useConfig} does. An empty
      list gives the same object as \code{new(VLMInterface)}.}
  }
}
\section{Properties}{
  All properties can be read and assigned with \code{$}, except
  \code{params_cache_dir}, which is read-only. Assignments are checked;
  a refused value leaves the property unchanged.
  \describe{
    \item{\code{number_of_segments}}{Integer; \code{-1} (automatic, the
      default) or at least 1. Above 1 is refused under the
      \code{"MersenneTwister"} strategy.}
    \item{\code{num_threads}}{Integer; \code{-1} (automatic, the default), 1 or
      more. A count above the machine's cores is lowered to the core count with
      a warning; under \code{"MersenneTwister"} only 1 is accepted.}
    \item{\code{rng_strategy}}{\code{"RngStream"} (MRG32k3a streams, the
      default) or \code{"MersenneTwister"}. Choosing \code{"MersenneTwister"}
      lowers \code{number_of_segments} and \code{num_threads} to 1, with a
      message for each.}
    \item{\code{cpd_format}}{Encoding of cigarettes per day in results:
      \code{"none"}, \code{"sparse"} (the default) or \code{"legacy"}.}
    \item{\code{output_file}}{Path of an output file; empty (the default) makes
      runs return a data frame. The file holds semicolon-separated data lines
      inside tags (see \sQuote{Runs and their results}).}
    \item{\code{input_data_folder}}{Folder holding the four table files. Runs
      join it to each file name with \code{"/"}; neither is checked until a
      run or another call reads the tables.}
    \item{\code{initiation_filename}, \code{cessation_filename},
      \code{mortality_filename}, \code{cpd_filename}}{Table file names relative
      to the folder; defaults \code{"smok/initiation.csv"},
      \code{"smok/cessation.csv"}, \code{"mort/acm.csv"} and
      \code{"smok/cpd.csv"}.}
    \item{\code{immediate_cessation_year}}{Integer; 0 (the default) means no
      immediate cessation, any other value switches it on from that calendar
      year. The value is stored as given (years before 1910 included), but a
      run refuses a value outside -32768 to 32767, which the engine cannot
      hold.}
    \item{\code{smok_params_source}, \code{mort_params_source},
      \code{mort_params_type}}{Provenance texts of the tables in use (empty when
      unknown).}
    \item{\code{params_cache_dir}}{Read-only: the per-user cache folder of the
      package, \code{tools::R_user_dir("Velmora", "cache")}.}
    \item{\code{mt_seeds}}{Four seeds (initiation, cessation, life table,
      individual) of the \code{"MersenneTwister"} strategy. \code{NA},
      \code{NaN} and infinite values are refused; the values before the refused
      one stay stored, so the defaults apply until four valid seeds are given.
      Negative seeds are refused only when a strategy is built (by a run,
      \code{get_rng_state_fingerprint()} or \code{getConfig(TRUE)}); a
      fractional seed is rounded half away from zero. Empty means the
      defaults.}
    \item{\code{rngstream_seed}}{Six seed values of the \code{"RngStream"}
      strategy, kept as unsigned 32-bit integers: each value is truncated
      toward zero and reduced to its low 32 bits, so \code{-1} is stored as
      4294967295 and 4294967296 as 0. \code{NA} and \code{NaN} are stored as
      0, and so are values beyond the range of 64-bit integers. Six values that
      are all 0 after this conversion are refused, since the generator would
      then give the same number for every draw. Empty means six times 12345.}
  }
}
\section{Methods}{
  \describe{
    \item{\code{runSimFromFixedValues(repeat, race, sex, cohort_year, ...)}}{Simulates
      \code{repeat} persons of one race, sex and year of birth. \code{race},
      \code{sex} and \code{cohort_year} are single whole numbers, checked as
      given (never wrapped into 16 bits) and against the tables (the error
      names the available races, sexes or cohort range); the run is then the
      population run of a constant data frame. Further arguments:
      \code{output_file}; or \code{attach_run_info}, \code{original_config}
      and optionally \code{output_file}.}
    \item{\code{runSimFromDataFrame(df, ...)}}{Simulates the persons of a data
      frame with columns \code{race}, \code{sex} and \code{birth_cohort}
      (other columns are ignored). The three columns hold whole numbers
      (integers, or doubles and texts holding whole numbers); factors, logical
      values and fractions are refused, naming the column and the first bad
      row. Every sex must be 0 or 1 and every birth cohort at most 2100;
      missing values are refused; and every person must have tables: a year
      of birth in a cohort window, a race and sex the tables have, not race 1
      with sex 1, and mortality values for the year of birth and sex. Further
      arguments: \code{output_file}; \code{attach_run_info} and \code{output_file}; or
      \code{attach_run_info}, \code{original_config} and \code{output_file}.
      A call with an \code{output_file} argument leaves the property as it
      was.}
    \item{\code{LegacyRunWebVersion(path)}}{Runs a legacy key=value
      configuration file and returns \code{NULL}. A run that stops on a
      problem also warns \code{"Configuration run failed: "} followed by the
      reason, or by the error file that holds it. An interrupt (Ctrl-C, Esc)
      stops the run cleanly: its error file says so, its output ends with
      an error marker, no temporary file is left, and R is interrupted.
      The output and error files may be neither one another nor any file the
      run reads, compared as the files the paths name; such a run is refused
      before any file is opened. The output is written in a folder of the
      run's own beside it and replaces the file when the run ends: whole,
      or ending with the error marker. When the output itself cannot be
      written (a full disk) the earlier file stays as it was and the
      temporary files are removed; a run that fails otherwise leaves its
      segment files in its folder, which the console names.}
    \item{\code{get_current_seeds()}}{The seeds the current strategy would use.}
    \item{\code{reset_seeds_to_defaults()}}{Stores the default seeds of the
      current strategy.}
    \item{\code{get_rng_state_fingerprint()}}{Reads the tables and returns a
      fingerprint of a freshly seeded strategy: 24 state values for
      \code{"RngStream"}, 12 draws for \code{"MersenneTwister"}.}
    \item{\code{get_data_shape()}}{Reads the tables and returns their
      dimensions: races, sexes, birth cohorts, age and year ranges, and
      cigarettes-per-day rows loaded and skipped.}
    \item{\code{getConfig()}, \code{getConfig(debug)}}{The current settings as a
      configuration list; \code{debug = TRUE} adds the fingerprint, package,
      R and memory information.}
    \item{\code{getReproConfig()}, \code{getReproConfig(debug)}}{The settings
      of the last completed simulation, with the number of segments it used
      and the package identity. An error when no simulation has completed.}
    \item{\code{useConfig(config)}}{Applies a configuration list, warning about
      an unsupported version, deprecated and unknown fields. The fields are
      applied in a fixed order: segments, threads, strategy, seeds (matched to
      the strategy now in force), file names and the cessation year, then the
      recorded cohort and fixed-cohort values and the parameter sources. A
      refused value stops it, and the fields applied before stay applied.
      \code{cpd_format} is not part of configuration lists.}
    \item{\code{reset_to_factory_defaults()}}{Restores every setting of a fresh
      object and forgets the last run.}
    \item{\code{get_vlm_core_version()}}{The version of the compiled engine.}
    \item{\code{last_completed_sim_was_fixed_cohort()}}{\code{TRUE} when the
      last completed simulation was \code{runSimFromFixedValues}.}
  }
}
\section{Runs and their results}{
  The persons of a run are split into consecutive segments (the
  \code{number_of_segments} setting, or an automatic count of at least 1000
  persons per segment and at most ten per core when it is \code{-1} and
  \code{num_threads} is not 1). Segments run one after another; with
  \code{"RngStream"} each draws from substreams of its own, so a run is
  reproduced by the same seed and the same number of segments
  (\code{getReproConfig()} reports the number used). An in-memory run and a
  file run of the same settings agree only while the segments are of equal
  size: segment \eqn{k} of a file run draws from substreams of its own
  number \eqn{k}, while that of an in-memory run draws from its first row's
  position divided by its size (10 persons in 4 segments: 0, 1, 3 and 4), so
  with unequal segments the two give different histories. Both are kept so
  that results stored from either kind of run stay reproducible.
  The segments of a run can also run on other cores or machines, with the
  same histories: \code{\link{vlm_run_future}}.

  A run reports its progress, in persons, to \pkg{progressr} between segments
  and every 65536 persons when progress was asked for
  (\code{progressr::with_progress()}, or
  \code{progressr::handlers(global = TRUE)}); otherwise it shows nothing.

  The data frame and the output file of the same settings differ when the
  segments are unequal. Segment \eqn{k} of a file run draws from the
  substreams of \eqn{k}; segment \eqn{k} of an in-memory run from those of
  its first row's offset divided by its number of rows. The two agree when
  every segment has as many persons as the others, or the persons left over
  are fewer than a segment holds (1000 persons in 7 segments), but 10
  persons in 4 segments (3, 3, 2 and 2) give different histories in a file
  than in a data frame. Both are kept so that earlier results of either
  kind can be reproduced.

  An in-memory run returns a data frame with the columns
  \code{smoking_initiation_age}, \code{smoking_cessation_age} and
  \code{age_at_death} (\code{-999}: never started, never quit, alive at the
  end of 2200), preceded by \code{race}, \code{sex} and \code{birth_cohort}
  where these vary between persons, and followed by \code{cigarettes_per_day}
  unless \code{cpd_format} is \code{"none"}: the cigarettes per day of each
  smoking year from the initiation age to the cessation age (for a person
  who never quits, to the age reached in 2200), ages above 99 left out, as
  \code{"10, 10, 15"} (\code{"sparse"}) or \code{"17 (10), 18 (10), 19 (15)"}
  (\code{"legacy"}); empty for a never-smoker.

  The initiation and cessation ages are drawn before the age at death, so a
  history may carry an initiation or cessation age above its
  \code{age_at_death}, and cigarettes per day for years after death. Such
  events never happened: the result helpers (see \link{vlm-results}) count
  them nowhere.

  With an \code{output_file} (which needs \code{num_threads = 1}) the data
  lines are written to that file inside run-information and simulation tags,
  and the run returns a one-row data frame with \code{rows} and \code{info}.
  The run writes its temporary \file{vlm_segment_<k>.tmp} files and the new
  output into a folder of its own beside the output file
  (\file{vlm_run_} and six characters, open to its owner only), so runs
  writing into one folder at the same time never touch each other's files;
  the complete output then replaces the file in one step. An earlier output
  therefore stays as it was until a complete new one replaces it, also when
  the run fails (a full disk, an interrupt, an error), and a run that stops
  removes its folder. The output file must be creatable before any person is
  simulated, and may not be one of the run's tables. A link is followed: its
  target is replaced, and it keeps its permissions; a device or pipe is
  written where it stands. \code{getReproConfig()} describes a run only
  once it has completed.

  With \code{attach_run_info = TRUE} the run returns a list of
  \code{results}, \code{original_config}, \code{repro_config} (the
  reproducibility list, with the number of persons as \code{individuals} and
  the result's row count and MD5 checksums in \code{package_repro$result}, so
  that a rerun can be verified) and \code{run_info} (package and core
  versions, R version, platform, time, hardware threads, number of persons).
}
\section{Printing}{
  Printing an object (or \code{show(vlm)}) lists the settings a run
  depends on: the tables (\dQuote{package default tables} for the shipped
  ones, else the folder, with the file names when they are not the default
  ones), where \code{load_params()} or a scenario took them from, the
  random-number strategy with its seeds (\dQuote{default} when none were
  set), segments, threads, \code{cpd_format}, \code{output_file} and an
  immediate-cessation year when one is set.
  \code{format(vlm)} returns these lines as a character vector (its further
  arguments are not used). An object
  restored with \code{readRDS()}, from a saved workspace or sent to another
  R process has lost its engine and says so; the package's functions that
  take an engine (\code{vlm_simulate()}, \code{vlm_compare()},
  \code{vlm_scenario()}, \code{load_params()} and the others) refuse it
  with a message saying so. Build a new one from a configuration list saved
  with \code{getConfig()} or \code{vlm_config()}, or rerun a run saved with
  \code{vlm_run_record()} by \code{vlm_reproduce()}.
}
\section{Docstrings}{
  The one-line docstrings that R shows for the methods and properties (for
  example \code{VLMInterface@fields$output_file$docstring}) are part of the
  published interface and are kept word for word. Where they say less than
  this page, this page describes what the code does: the table file names
  are settable properties (the docstring of \code{input_data_folder} calls
  them hardcoded); an \code{output_file} receives semicolon-separated data
  lines in tags, not comma-separated values; \code{getReproConfig()} reports
  the number of segments a run used, while threads are not part of
  reproducibility lists; and \code{num_threads = -1} is stored as -1 and
  turned into the core count only when a run plans its segments.
}
\examples{
vlm <- new(VLMInterface)
vlm
vlm$get_vlm_core_version()
vlm$rngstream_seed <- c(1, 2, 3, 4, 5, 6)
vlm$get_current_seeds()
config <- vlm$getConfig()
copy <- new(VLMInterface, config)
copy$rngstream_seed

vlm$num_threads <- 1
cohort <- vlm$runSimFromFixedValues(100, 0, 0, 1960)
head(cohort)
people <- data.frame(race = 0, sex = c(0, 1), birth_cohort = c(1950, 1970))
vlm$cpd_format <- "legacy"
bundle <- vlm$runSimFromDataFrame(people, TRUE, NULL, "")
bundle$results
bundle$repro_config$package_repro$result
}
\keyword{classes}
