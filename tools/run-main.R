# The main job of `make run`: a fixed-cohort run and a population run on the
# package's default tables, each summarised on the console.
library(Velmora)

vlm <- new(VLMInterface)
cat("Velmora core version:", vlm$get_vlm_core_version(), "\n")

# The installed default tables, or the small test tables of the source tree when
# the package was built without them.
tables <- file.path(vlm$input_data_folder, vlm$initiation_filename)
if (!file.exists(tables)) {
  vlm$input_data_folder <- normalizePath(file.path("tests", "fixtures", "tiny"))
}
cat("Tables:", vlm$input_data_folder, "\n")
shape <- vlm$get_data_shape()

summarise <- function(title, result, seconds) {
  smoker <- result$smoking_initiation_age != -999
  quit <- result$smoking_cessation_age != -999
  died <- result$age_at_death != -999
  mean_of <- function(x) if (length(x) > 0) sprintf("%.1f", mean(x)) else "-"
  cat(sprintf("\n== %s: %d persons in %.2f s ==\n", title, nrow(result), seconds))
  cat(sprintf("never smokers %d, former smokers %d, current smokers %d\n",
              sum(!smoker), sum(smoker & quit), sum(smoker & !quit)))
  cat(sprintf("mean age at initiation %s, at cessation %s, at death %s (%d alive at the end)\n",
              mean_of(result$smoking_initiation_age[smoker]),
              mean_of(result$smoking_cessation_age[quit]),
              mean_of(result$age_at_death[died]), sum(!died)))
  shown <- head(result[smoker, , drop = FALSE], 4)
  shown$cigarettes_per_day <- substr(shown$cigarettes_per_day, 1, 40)
  print(shown)
}

timed <- function(expr) {
  start <- proc.time()[["elapsed"]]
  value <- expr
  list(value = value, seconds = proc.time()[["elapsed"]] - start)
}

# A fixed cohort: one race, sex and year of birth (the middle cohort window).
middle <- ceiling(shape$num_cohorts / 2)
cohort_year <- shape$cohort_start_years[[middle]]
fixed <- timed(vlm$runSimFromFixedValues(20000L, 0L, 0L, as.integer(cohort_year)))
summarise(sprintf("Fixed cohort (race 0, sex 0, born %d)", cohort_year), fixed$value,
          fixed$seconds)

# A population spread over every race, sex and cohort window of the tables
# (race 1 with sex 1 has no tables and is left out).
set.seed(2018)
n <- 100000L
codes <- expand.grid(race = seq_len(shape$num_races) - 1L, sex = seq_len(shape$num_sexes) - 1L)
codes <- codes[!(codes$race == 1L & codes$sex == 1L), ]
picked <- codes[sample.int(nrow(codes), n, replace = TRUE), ]
window <- sample.int(shape$num_cohorts, n, replace = TRUE)
population <- data.frame(
  race = picked$race, sex = picked$sex,
  birth_cohort = as.integer(shape$cohort_start_years[window] +
    floor(runif(n) * (shape$cohort_end_years[window] - shape$cohort_start_years[window] + 1)))
)
vlm$num_threads <- 1L
vlm$number_of_segments <- 10L
run <- timed(vlm$runSimFromDataFrame(population))
summarise("Population", run$value, run$seconds)
by_sex <- tapply(run$value$smoking_initiation_age != -999, population$sex, mean)
cat("share of ever smokers by sex:", sprintf("%d: %.3f", as.integer(names(by_sex)), by_sex), "\n")
cat("segments used:", vlm$getReproConfig()$number_of_segments, "\n")

# Men and women born in 1950: smoking prevalence by age and sex, survival of
# never, former and current smokers from age 40, printed and drawn.
born_1950 <- vlm$runSimFromDataFrame(data.frame(race = 0L, sex = rep(0:1, each = 20000L),
                                                birth_cohort = 1950L))
prevalence <- vlm_prevalence(born_1950, ages = seq(20, 80, by = 20), birth_cohort = 1950L)
cat("\n== Born 1950: current smokers among the living ==\n")
print(data.frame(sex = c("men", "women")[prevalence$sex + 1L], age = prevalence$age,
                 alive = prevalence$alive, current = prevalence$current,
                 percent = round(100 * prevalence$prevalence, 1)))
survival <- vlm_survival(born_1950, from_age = 40L, ages = c(60L, 70L, 80L), group = NULL,
                         birth_cohort = 1950L)
cat("\n== Born 1950: alive (%) at ages 60, 70, 80 by smoking status at age 40 ==\n")
print(tapply(round(100 * survival$survival, 1), list(survival$status, survival$age), sum))
dir.create("run-output", showWarnings = FALSE)
plot_file <- file.path("run-output", "born-1950-overview.png")
vlm_plot_overview(born_1950, file = plot_file, birth_cohort = 1950L)
cat("\nplot written to", normalizePath(plot_file), "\n")
