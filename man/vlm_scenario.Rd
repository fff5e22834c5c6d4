\name{vlm_scenario}
\alias{vlm_scenario}
\title{What-if tables: initiation and cessation changed from a calendar year on}
\description{
  Makes a new engine object whose initiation and/or cessation probabilities are
  those of \code{vlm}'s tables multiplied from calendar year \code{from_year}
  on, for comparing a policy with the status quo (\code{\link{vlm_compare}}).
}
\usage{
vlm_scenario(vlm, initiation = NULL, cessation = NULL, from_year = NULL,
             name = NULL)
}
\arguments{
  \item{vlm}{A \code{\link{VLMInterface}} object: the base. It is not changed.}
  \item{initiation, cessation}{The change of each table: \code{NULL} (none), a
    multiplier (one finite number, 0 or above), or a function of \code{sex},
    \code{age} and \code{year} (calendar year) giving one multiplier (finite,
    0 or above) per table cell. The function is called once, with three
    vectors of equal length holding every cell the change reaches (cohorts
    taken year by year, races pooled), and must return a numeric vector of
    that length; the birth year of a cell is \code{year - age}. At least one
    of the two must be given.}
  \item{from_year}{The first calendar year changed (one whole number), or
    \code{NULL} for every year. It must lie within the calendar years the
    changed tables cover: from the first cohort's first birth year plus the
    table's first age to the last cohort's last birth year plus its last age.}
  \item{name}{Optional label of the scenario, one text; it appears in the
    recorded source.}
}
\details{
  A cell of the cohort born in year \eqn{c} at age \eqn{a} lies in calendar
  year \eqn{c + a}. Each cell from \code{from_year} on that holds a
  probability \eqn{p} (the value the engine reads from the base) gets
  \eqn{\min(1, p m)}; cells without data (\code{"."}, held as -1 by the
  engine) stay without data. Every value is written with the fewest digits
  that read back to the same double, so each cell loads into exactly the value
  computed here, and every unchanged cell into exactly its value in the base.
  A multiplier of 1 therefore gives the base tables. Rows may be longer than
  the engine's usual 2999 characters: its loaders size the buffer for the rows
  from the header's number of cohorts.

  \strong{Cohorts split into single years.} Where a table's cohort spans
  several birth years, its birth years may lie on both sides of
  \code{from_year} at the same age (or a function may give them different
  multipliers). Such a cohort is split into single birth years, in both
  probability tables and in the cigarettes-per-day table (whose rows are
  repeated for each year), so that the change falls exactly on the calendar
  years asked for. Cohorts whose birth years all get the same tables stay
  whole. The mortality table is by single birth year already and is not
  touched.

  \strong{Cache.} The three smoking tables of the scenario are written in the
  CSV layout (with a RACE column and a row for every race, sex and age, also
  when the base uses the legacy layout) into
  \code{file.path(vlm$params_cache_dir, "scenarios", <hash>)}, where
  \code{<hash>} is an MD5 hash of the base's three smoking tables (their
  \code{\link[tools]{md5sum}}s) and of every multiplier of the change (so
  a function is known by the values it gives, not by its text). The same
  scenario is written once: a later call finds the folder and reuses it. The
  folder also holds \file{scenario.dcf}, a record of the hash, the change, the
  base tables with their MD5 sums, the cohorts split and the time of writing,
  and \file{.velmora-files}, the MD5 sum of every file written. A folder is
  reused only while each of those files is still a regular file (no link)
  with its sum; otherwise a message says why and the tables are written again.
  The tables are written into a temporary folder that is renamed into place
  when complete; a folder already in place is mended file by file, each file
  renamed over the old one, so that other sessions reading it never find a
  table missing or cut. A relative \env{R_USER_CACHE_DIR} is taken from the
  working folder of the call. \code{\link{vlm_clear_params_cache}} removes them with the
  rest of the cache.

  \strong{The new object} has every setting of \code{vlm} (seeds and random
  strategy, segments and threads, output file, cigarettes-per-day format and
  the immediate-cessation year, which stays the object's own setting and is
  not folded into the tables) and reads the scenario's smoking tables and
  \code{vlm}'s mortality table, under their deepest common folder (as
  \code{\link{load_params}} does). Its \code{smok_params_source}, which
  \code{getConfig()} and the reproducibility lists of its runs carry, names
  the scenario, its hash, both changes and the base tables (and the base's own
  source, if any): for example \code{scenario "tax" (hash 0d5a...): initiation
  unchanged; cessation x 1.2 from 2025; base tables /path/smok/initiation.csv,
  ...}. Its configuration list alone rebuilds it (\code{new(VLMInterface,
  config)}) while the cache folder exists.
}
\value{A new \code{\link{VLMInterface}} object.}
\section{Errors}{
  Before anything is written: a change that is not \code{NULL}, one number or
  a function; a negative, infinite or missing multiplier (also among those a
  function returns, naming the first such cell); a function that fails or
  returns other than one number per cell; a \code{from_year} that is not a
  whole number or lies outside the tables; and the engine's own errors when
  the base tables cannot be loaded.
}
\seealso{\code{\link{vlm_compare}} to run a scenario against its base.}
\examples{
old <- Sys.getenv("R_USER_CACHE_DIR", unset = NA)
Sys.setenv(R_USER_CACHE_DIR = tempfile("cache-"))
vlm <- new(VLMInterface)

# Quitting 20\% more likely from 2025 on.
tax <- vlm_scenario(vlm, cessation = 1.2, from_year = 2025, name = "tax")
strwrap(tax$smok_params_source)

# Starting halved for everyone born from 2000 on, from 2025 on.
youth <- vlm_scenario(vlm, from_year = 2025,
  initiation = function(sex, age, year) ifelse(year - age >= 2000, 0.5, 1))

vlm_clear_params_cache()
if (is.na(old)) Sys.unsetenv("R_USER_CACHE_DIR") else Sys.setenv(R_USER_CACHE_DIR = old)
}
