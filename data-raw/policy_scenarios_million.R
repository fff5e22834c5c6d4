# The figures the vignette "Policy scenarios" shows for a million persons: runs
# the vignette's own code at that size and writes
# vignettes/policy-scenarios-million.csv (figure, value). From the repository
# root, with the package installed (a few seconds on a many-core machine):
#
#   Rscript data-raw/policy_scenarios_million.R

library(Velmora)
options(velmora.vignette_persons = 1e6)
code <- tempfile(fileext = ".R")
invisible(knitr::purl("vignettes/policy-scenarios.Rmd", output = code, quiet = TRUE))
env <- new.env()
sys.source(code, env)

x <- env$x
last <- x$year == 2100
figure <- function(column) x[[column]][last]
seconds <- function(expr) {
  expr <- substitute(expr)
  min(replicate(3, system.time(eval(expr, env))[["elapsed"]]))
}
one_run <- seconds(vlm_simulate(vlm, persons, cpd = "none"))
comparison <- seconds(vlm_compare(vlm, policy, persons, years = 2020:2100))
variance <- env$variance
figures <- c(
  deaths_averted = figure("cumulative_deaths_averted"),
  deaths_averted_lower = figure("cumulative_deaths_averted_lower"),
  deaths_averted_upper = figure("cumulative_deaths_averted_upper"),
  life_years_gained = figure("cumulative_life_years_gained"),
  life_years_gained_lower = figure("cumulative_life_years_gained_lower"),
  life_years_gained_upper = figure("cumulative_life_years_gained_upper"),
  discounted_life_years_gained = figure("cumulative_discounted_life_years_gained"),
  discounted_life_years_gained_lower = figure("cumulative_discounted_life_years_gained_lower"),
  discounted_life_years_gained_upper = figure("cumulative_discounted_life_years_gained_upper"),
  variance_ratio_deaths = variance["independent seeds", "deaths_averted"] /
    variance["paired, one person per segment", "deaths_averted"],
  variance_ratio_life_years = variance["independent seeds", "life_years_gained"] /
    variance["paired, one person per segment", "life_years_gained"],
  compare_seconds = comparison,
  compare_over_run = comparison / one_run,
  threads = as.integer(parallelly::availableCores())
)
write.csv(data.frame(figure = names(figures), value = signif(unname(figures), 7)),
          "vignettes/policy-scenarios-million.csv", row.names = FALSE)
