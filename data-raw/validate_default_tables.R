# Simulates the default tables with the installed package and compares the simulated US
# adult smoking prevalence, quit ratio and period life expectancy with published figures.
#
# Run from the repository root, with Velmora installed (R_LIBS may point to its library):
#   Rscript data-raw/validate_default_tables.R [persons per birth cohort and sex]
# Writes data-raw/validation/simulated_*.csv, simulated_vs_published.md and
# prevalence_vs_nhis.png. The analytic figures written by make_default_tables.R are shown
# alongside.

suppressPackageStartupMessages(library(Velmora))

if (!file.exists("DESCRIPTION") || !dir.exists("data-raw")) {
  stop("run this script from the repository root: Rscript data-raw/validate_default_tables.R")
}
val_dir <- file.path("data-raw", "validation")
dir.create(val_dir, showWarnings = FALSE)

args <- commandArgs(trailingOnly = TRUE)
persons <- if (length(args) >= 1) as.integer(args[1]) else 20000L
if (is.na(persons) || persons < 1) stop("the number of persons must be a positive integer")

# Cohorts whose members are adults (18+) in a target year or alive in a life-table year.
cohorts <- 1890:2014
ages <- 0:109
sexes <- c(male = 0L, female = 1L)

# Published figures. NHIS adult (18+) current cigarette smoking, percent (NCHS, Health,
# United States; CDC MMWR "Cigarette smoking among adults" series, MMWR 2019;68:1013 for
# 2018), quit ratios (former / ever smokers, MMWR 2011;60:1513, MMWR 2017;65:1457) and
# period life expectancy at birth from the US life tables in survival::survexp.us (NCHS).
nhis_all <- c(`1965` = 42.4, `1970` = 37.4, `1980` = 33.2, `1990` = 25.5, `2000` = 23.3,
              `2005` = 20.9, `2010` = 19.3, `2015` = 15.1, `2018` = 13.7)
nhis_male <- c(`1965` = 51.9, `1990` = 28.4, `2000` = 25.7, `2005` = 23.9, `2010` = 21.5,
               `2015` = 16.7, `2018` = 15.6)
nhis_female <- c(`1965` = 33.9, `1990` = 22.8, `2000` = 21.0, `2005` = 18.1, `2010` = 17.3,
                 `2015` = 13.6, `2018` = 12.0)
nhis_quit_ratio <- c(`1965` = 25, `2005` = 50, `2016` = 59)
nhis_age_groups <- list(`18-24` = 18:24, `25-44` = 25:44, `45-64` = 45:64, `65+` = 65:109)
nhis_by_age <- rbind(`2005` = c(24.4, 24.1, 21.6, 8.6), `2010` = c(20.1, 22.0, 21.1, 9.5),
                     `2015` = c(13.0, 17.7, 17.0, 8.4), `2018` = c(7.8, 16.5, 16.3, 8.4))
colnames(nhis_by_age) <- names(nhis_age_groups)
le_years <- c(2000, 2005, 2010, 2014)
life_table_e0 <- function(year, sex) {
  q <- 1 - exp(-365.25 * survival::survexp.us[, sex + 1, as.character(year)])
  q[length(q)] <- 1
  sum(cumprod(1 - q)) + 0.5
}
prevalence_tolerance <- 3  # percentage points
le_tolerance <- 1          # years

# Birth-cohort weights: US live births, millions (NCHS Vital Statistics of the United States
# and "Births: Final Data"; 1890-1905 Census Bureau estimates), the same as the generator's,
# and a sex ratio at birth of 1.05.
births_year <- c(1890, 1900, 1905, 1910, 1915, 1920, 1925, 1930, 1933, 1935, 1940, 1943,
                 1945, 1947, 1950, 1955, 1957, 1960, 1965, 1970, 1973, 1975, 1980, 1985,
                 1990, 1995, 2000, 2005, 2007, 2010, 2015, 2020, 2100)
births_mill <- c(2.50, 2.65, 2.75, 2.78, 2.97, 2.95, 2.91, 2.62, 2.31, 2.38, 2.56, 3.10,
                 2.86, 3.82, 3.63, 4.10, 4.31, 4.26, 3.76, 3.73, 3.14, 3.14, 3.61, 3.76,
                 4.16, 3.90, 4.06, 4.14, 4.32, 4.00, 3.98, 3.61, 3.61)
cohort_weight <- function(b, sex) {
  approx(births_year, births_mill, b, rule = 2)$y * ifelse(sex == 0, 1.05, 1) / 2.05
}

# ---------------------------------------------------------------------------------------
# Simulation: one fixed-cohort run per birth cohort and sex, each with its own seed.
# ---------------------------------------------------------------------------------------
vlm <- new(VLMInterface)
vlm$cpd_format <- "none"
vlm$number_of_segments <- 1L

# Counts by cohort (rows) and age (columns) of persons alive at the start of the age, dying
# at it, and smoking (current) or having quit (former) at it.
empty <- function() matrix(0, length(cohorts), length(ages))
counts <- lapply(sexes, function(s) list(alive = empty(), died = empty(), current = empty(),
                                         former = empty()))
t_start <- Sys.time()
run <- 0L
for (s in sexes) {
  for (i in seq_along(cohorts)) {
    run <- run + 1L
    vlm$rngstream_seed <- c(12345, 12345, 12345, 12345, 12345, 12345 + run)
    # The run's notes on segments go to the console; keep them out of the summary.
    invisible(capture.output(res <- vlm$runSimFromFixedValues(persons, 0L, s, cohorts[i])))
    init <- res$smoking_initiation_age
    cess <- res$smoking_cessation_age
    death <- res$age_at_death
    death[death == -999] <- max(ages) + 1
    smoker <- init != -999
    quit <- cess != -999
    for (x in ages) {
      alive <- death >= x
      cur <- alive & smoker & init <= x & (!quit | cess > x)
      counts[[s + 1]]$alive[i, x + 1] <- sum(alive)
      counts[[s + 1]]$died[i, x + 1] <- sum(death == x)
      counts[[s + 1]]$current[i, x + 1] <- sum(cur)
      counts[[s + 1]]$former[i, x + 1] <- sum(alive & smoker & quit & cess <= x)
    }
  }
}
elapsed <- as.numeric(difftime(Sys.time(), t_start, units = "secs"))

# ---------------------------------------------------------------------------------------
# Period figures from the simulated cohorts.
# ---------------------------------------------------------------------------------------
# Adults 18+ in a calendar year: each cohort weighted by its births per simulated person.
period_counts <- function(s, year, min_age = 18, max_age = max(ages)) {
  a <- min_age:max_age
  rows <- match(year - a, cohorts)
  ok <- !is.na(rows)
  idx <- cbind(rows[ok], a[ok] + 1)
  w <- cohort_weight(year - a[ok], s) / persons
  c(alive = sum(w * counts[[s + 1]]$alive[idx]),
    current = sum(w * counts[[s + 1]]$current[idx]),
    former = sum(w * counts[[s + 1]]$former[idx]))
}
period_shares <- function(year, which_sexes = sexes, min_age = 18, max_age = max(ages)) {
  tot <- Reduce(`+`, lapply(which_sexes, period_counts, year = year, min_age = min_age,
                            max_age = max_age))
  c(current = 100 * tot[["current"]] / tot[["alive"]],
    quit_ratio = 100 * tot[["former"]] / (tot[["current"]] + tot[["former"]]))
}
# Period life table: deaths at each age over those alive at its start, cohort = year - age.
simulated_e0 <- function(year, s) {
  rows <- match(year - ages, cohorts)
  if (anyNA(rows)) stop("no simulated cohort for some ages in ", year)
  idx <- cbind(rows, ages + 1)
  q <- counts[[s + 1]]$died[idx] / counts[[s + 1]]$alive[idx]
  q[is.nan(q)] <- 1
  sum(cumprod(1 - q)) + 0.5
}

years <- 1965:2018
sim <- data.frame(
  year = years,
  all = vapply(years, function(y) period_shares(y)[["current"]], 0),
  male = vapply(years, function(y) period_shares(y, sexes[1])[["current"]], 0),
  female = vapply(years, function(y) period_shares(y, sexes[2])[["current"]], 0),
  quit_ratio = vapply(years, function(y) period_shares(y)[["quit_ratio"]], 0))
write.csv(transform(sim, all = round(all, 2), male = round(male, 2),
                    female = round(female, 2), quit_ratio = round(quit_ratio, 2)),
          file.path(val_dir, "simulated_prevalence_by_year.csv"), row.names = FALSE)

analytic_file <- file.path(val_dir, "analytic_prevalence.csv")
analytic <- if (file.exists(analytic_file)) read.csv(analytic_file) else NULL
analytic_value <- function(column, y) {
  if (is.null(analytic)) return(NA)
  v <- analytic[[column]][match(y, analytic$year)]
  if (length(v) == 0) NA else v
}

compare <- function(measure, target, sim_column, analytic_column, tolerance) {
  y <- as.integer(names(target))
  simulated <- sim[[sim_column]][match(y, sim$year)]
  data.frame(measure = measure, year = y, published = unname(target),
             simulated = round(simulated, 1),
             analytic = vapply(y, function(v) analytic_value(analytic_column, v), 0),
             difference = round(simulated - unname(target), 1),
             within_target = abs(simulated - unname(target)) <= tolerance)
}
prevalence_table <- rbind(
  compare("current smoking, adults 18+ (%)", nhis_all, "all", "model_all",
          prevalence_tolerance),
  compare("current smoking, men 18+ (%)", nhis_male, "male", "model_men",
          prevalence_tolerance),
  compare("current smoking, women 18+ (%)", nhis_female, "female", "model_women",
          prevalence_tolerance),
  compare("quit ratio, adults 18+ (%)", nhis_quit_ratio, "quit_ratio", "model_quit_ratio",
          prevalence_tolerance))
analytic_age_file <- file.path(val_dir, "analytic_prevalence_by_age.csv")
analytic_age <- if (file.exists(analytic_age_file)) {
  read.csv(analytic_age_file, check.names = FALSE)
} else {
  NULL
}
age_table <- do.call(rbind, lapply(names(nhis_age_groups), function(g) {
  a <- nhis_age_groups[[g]]
  y <- as.integer(rownames(nhis_by_age))
  simulated <- vapply(y, function(v) period_shares(v, sexes, min(a), max(a))[["current"]], 0)
  an <- if (is.null(analytic_age)) NA else analytic_age[[paste0("model.", g)]]
  data.frame(measure = paste0("current smoking, ages ", g, " (%)"), year = y,
             published = unname(nhis_by_age[, g]), simulated = round(simulated, 1),
             analytic = an, difference = round(simulated - nhis_by_age[, g], 1),
             within_target = abs(simulated - nhis_by_age[, g]) <= prevalence_tolerance)
}))
analytic_le_file <- file.path(val_dir, "analytic_life_expectancy.csv")
analytic_le <- if (file.exists(analytic_le_file)) read.csv(analytic_le_file) else NULL
le_table <- do.call(rbind, lapply(sexes, function(s) {
  published <- vapply(le_years, life_table_e0, 0, sex = s)
  simulated <- vapply(le_years, simulated_e0, 0, s = s)
  an <- if (is.null(analytic_le)) {
    NA
  } else {
    with(analytic_le[analytic_le$sex == names(sexes)[s + 1], ], model[match(le_years, year)])
  }
  data.frame(measure = paste("life expectancy at birth,", names(sexes)[s + 1], "(years)"),
             year = le_years, published = round(published, 2), simulated = round(simulated, 2),
             analytic = an, difference = round(simulated - published, 2),
             within_target = abs(simulated - published) <= le_tolerance)
}))
comparison <- rbind(prevalence_table, age_table, le_table)
write.csv(comparison, file.path(val_dir, "simulated_vs_published.csv"), row.names = FALSE,
          na = "")

# Markdown summary.
md_row <- function(r) {
  num <- function(x) format(x, nsmall = if (grepl("years", r$measure)) 2 else 1)
  signed <- function(x) paste0(ifelse(x >= 0, "+", ""), num(x))
  paste0("| ", paste(c(r$measure, r$year, num(r$published), num(r$simulated),
                       ifelse(is.na(r$analytic), "", num(r$analytic)), signed(r$difference),
                       ifelse(r$within_target, "yes", "no")), collapse = " | "), " |")
}
md <- c("# Default tables: simulation against published US figures", "",
        sprintf(paste("Simulated with Velmora %s: %d persons per birth cohort (1890-2014) and",
                      "sex, %d runs, RngStream seeds 12345 x 5 and 12345 + run, %.0f s."),
                as.character(packageVersion("Velmora")), persons, run, elapsed),
        paste("Period figures weight each cohort by US live births; adults are ages 18 and",
              "over born in 1890 or later (in 1965 ages 18-75, in 1970 18-80, in 1980 18-90)."),
        sprintf(paste("Targets: prevalence and quit ratio within %d percentage points,",
                      "life expectancy within %d year."), prevalence_tolerance, le_tolerance),
        "",
        "| measure | year | published | simulated | analytic | difference | within target |",
        "|---|---|---|---|---|---|---|",
        vapply(seq_len(nrow(comparison)), function(i) md_row(comparison[i, ]), ""),
        "", sprintf("Targets met: %d of %d.", sum(comparison$within_target), nrow(comparison)))
writeLines(md, file.path(val_dir, "simulated_vs_published.md"))

# Plot: simulated prevalence by year with the NHIS points.
png(file.path(val_dir, "prevalence_vs_nhis.png"), width = 900, height = 600, res = 110)
cols <- c(all = "black", male = "steelblue", female = "firebrick")
plot(sim$year, sim$all, type = "l", lwd = 2, col = cols[["all"]], ylim = c(0, 60),
     xlab = "Calendar year", ylab = "Current smokers among adults 18+ (%)",
     main = "Default tables: simulated smoking prevalence and NHIS")
lines(sim$year, sim$male, lwd = 2, col = cols[["male"]])
lines(sim$year, sim$female, lwd = 2, col = cols[["female"]])
points(as.integer(names(nhis_all)), nhis_all, pch = 19, col = cols[["all"]])
points(as.integer(names(nhis_male)), nhis_male, pch = 17, col = cols[["male"]])
points(as.integer(names(nhis_female)), nhis_female, pch = 15, col = cols[["female"]])
legend("topright", bty = "n", lwd = c(2, 2, 2, NA), pch = c(NA, NA, NA, 19),
       col = c(cols, "grey30"),
       legend = c("simulated, all adults", "simulated, men", "simulated, women",
                  "NHIS (symbols by group)"))
invisible(dev.off())

cat(md, sep = "\n")
