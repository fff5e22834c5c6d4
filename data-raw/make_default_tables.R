# Builds the default United States parameter tables shipped in inst/extdata/2018
# (initiation, cessation, cigarettes per day, mortality) from public aggregate figures.
#
# Run from the repository root:   Rscript data-raw/make_default_tables.R
#
# Only base R and the recommended package 'survival' (for the US life tables) are used.
# The smoking tables are shaped by published cohort and age patterns; a handful of
# level parameters is then fitted, by a deterministic analytic cohort model that follows
# the simulator's rules, to the NHIS adult prevalence series and quit ratios. The script
# also writes that analytic comparison to data-raw/validation/. Sources and assumptions
# are listed in data-raw/README.md; every number below carries its source.

suppressPackageStartupMessages(library(survival))

if (!file.exists("DESCRIPTION") || !dir.exists("data-raw")) {
  stop("run this script from the repository root: Rscript data-raw/make_default_tables.R")
}

out_dir <- file.path("inst", "extdata", "2018")
val_dir <- file.path("data-raw", "validation")
dir.create(file.path(out_dir, "smok"), recursive = TRUE, showWarnings = FALSE)
dir.create(file.path(out_dir, "mort"), recursive = TRUE, showWarnings = FALSE)
dir.create(val_dir, recursive = TRUE, showWarnings = FALSE)

# ---------------------------------------------------------------------------------------
# Dimensions of the shipped tables (the package's default layout).
# ---------------------------------------------------------------------------------------
cohorts <- 1890:2100          # single-year birth cohorts
smok_ages <- 0:99             # ages of the initiation, cessation and CPD tables
mort_ages <- 0:109            # ages of the mortality table; death is certain at 109
sexes <- c(male = 0L, female = 1L)
cpd_levels <- c(3, 10, 20, 30, 40)  # cigarettes per day of CAT0..CAT4

# ---------------------------------------------------------------------------------------
# 1. All-cause mortality by birth cohort, sex and age.
# ---------------------------------------------------------------------------------------
# survival::survexp.us: US decennial/annual life tables 1940-2014 (NCHS), daily hazards by
# single year of age 0-109 and sex. Annual probability q = 1 - exp(-365.25 h).
us_q <- 1 - exp(-365.25 * survexp.us)
lt_years <- as.integer(dimnames(survexp.us)$year)  # 1940..2014

# Before 1940: 1940 rates back-cast with 1%/yr mortality improvement (assumption; US death
# rates fell faster than this in 1900-1940, so early cohorts are if anything treated gently).
backcast_improvement <- 0.01
# After 2014: 1%/yr improvement to 2050, 0.5%/yr from 2051 to 2100, constant afterwards
# (assumption: the long-run US average improvement of about 1%/yr, slowing later on).
improvement_to_2050 <- 0.01
improvement_2051_2100 <- 0.005

period_all_cause_q <- function(year, sex) {
  s <- c("male", "female")[sex + 1]
  if (year < min(lt_years)) {
    q <- us_q[, s, as.character(min(lt_years))] *
      (1 - backcast_improvement)^-(min(lt_years) - year)
  } else if (year <= max(lt_years)) {
    q <- us_q[, s, as.character(year)]
  } else {
    y <- min(year, 2100)
    years_fast <- min(y, 2050) - max(lt_years)
    years_slow <- max(0, y - 2050)
    q <- us_q[, s, as.character(max(lt_years))] *
      (1 - improvement_to_2050)^years_fast * (1 - improvement_2051_2100)^years_slow
  }
  q <- pmin(q, 1)
  q[length(q)] <- 1  # age 109: death certain
  unname(q)
}

# Cohort rates: a person born in year b is age x in calendar year b + x.
cohort_all_cause <- function(sex) {
  years <- seq(min(cohorts), max(cohorts) + max(mort_ages))
  period <- vapply(years, period_all_cause_q, numeric(length(mort_ages)), sex = sex)
  t(vapply(cohorts, function(b) period[cbind(mort_ages + 1, b + mort_ages - min(years) + 1)],
           numeric(length(mort_ages))))
}

# ---------------------------------------------------------------------------------------
# 2. Relative risk of death, current versus never smokers, by age and calendar year.
# ---------------------------------------------------------------------------------------
# Level in the 2000s: Jha et al., NEJM 2013;368:341-50 (US NHIS-linked deaths 1997-2004,
# ages 25-79): HR 2.8 men, 3.0 women; Thun et al., NEJM 2013;368:351-64 (cohorts 2000-2010,
# ages 55+): 2.80 men, 2.76 women. The plateau below (ages 35-64) is set a little above
# these averages because the age pattern lowers the risk at the oldest ages.
rr_plateau_2000s <- c(male = 3.0, female = 3.0)
# Earlier decades: Thun et al. 2013 show much lower all-cause relative risks in the
# 1959-1965 and 1982-1988 cohort studies, especially for women, as smoking histories
# lengthened. Assumed here: plateau 1.7 (men) and 1.4 (women) up to 1960, rising linearly
# to the 2000s values in 2005.
rr_plateau_1960 <- c(male = 1.7, female = 1.4)
rr_rise_years <- c(1960, 2005)
# Age pattern of the excess risk (share of the plateau excess): none in childhood, rising
# through young adulthood to the full excess at 35-64, falling at the oldest ages where
# relative risks converge towards 1 (assumption, shape as in the cohort studies above).
rr_age_knots <- c(0, 14, 35, 64, 85, 100, 109)
rr_age_share <- c(0, 0, 1, 1, 0.5, 0.2, 0.2)

relative_risk <- function(sex) {
  s <- names(sexes)[sex + 1]
  age_share <- approx(rr_age_knots, rr_age_share, mort_ages, rule = 2)$y
  t(vapply(cohorts, function(b) {
    plateau <- approx(rr_rise_years, c(rr_plateau_1960[s], rr_plateau_2000s[s]),
                      b + mort_ages, rule = 2)$y
    1 + (plateau - 1) * age_share
  }, numeric(length(mort_ages))))
}

# ---------------------------------------------------------------------------------------
# 3. Initiation: when and how many start smoking.
# ---------------------------------------------------------------------------------------
# Age at initiation among those who ever start, for cohorts born from 1950 on: share of
# eventual initiators who have started before exact age t. Anchors from NSDUH 2012 as
# reported in the 2014 Surgeon General's report: 86.9% of adults who ever smoked daily had
# tried a cigarette by age 18 (before exact age 19) and under 1.5% started after age 26
# (98.6% before exact age 27). The other points are a smooth assumed profile with onset
# around age 10 and the steepest uptake at 14-17.
init_cdf_age <- c(0, 8, 10, 12, 13, 14, 15, 16, 17, 18, 19, 20, 22, 25, 27, 30, 40, 50, 100)
init_cdf_val <- c(0, 0, 0.02, 0.08, 0.14, 0.24, 0.37, 0.52, 0.67, 0.79, 0.869, 0.92, 0.95,
                  0.975, 0.986, 0.992, 0.998, 1, 1)
init_cdf <- splinefun(init_cdf_age, init_cdf_val, method = "hyman")

# Earlier cohorts started later, above all women, who took up cigarettes mostly as adults
# in the 1920s-1940s (US Surgeon General 1980 and 2001 reports on women and smoking).
# Assumed shift (years) and stretch of the age profile around age 17, by birth cohort.
init_shift_cohort <- c(1890, 1900, 1910, 1920, 1930, 1945, 1955)
init_shift <- list(male = c(2, 1.5, 1, 1, 0.5, 0, 0),
                   female = c(12, 9, 6, 3.5, 1.5, 0.5, 0))
init_stretch <- list(male = c(1.3, 1.2, 1.1, 1.05, 1, 1, 1),
                     female = c(2, 1.8, 1.6, 1.4, 1.2, 1.05, 1))

# Share of a cohort who start at each age (rows: cohorts, columns: ages 0..99; rows sum to 1).
initiation_age_shares <- function(sex) {
  s <- names(sexes)[sex + 1]
  shift <- approx(init_shift_cohort, init_shift[[s]], cohorts, rule = 2)$y
  stretch <- approx(init_shift_cohort, init_stretch[[s]], cohorts, rule = 2)$y
  t(vapply(seq_along(cohorts), function(i) {
    edges <- c(smok_ages, max(smok_ages) + 1)
    f <- pmin(1, pmax(0, init_cdf(17 + (edges - 17 - shift[i]) / stretch[i])))
    f[length(f)] <- 1
    diff(f)
  }, numeric(length(smok_ages))))
}

# Lifetime share of a cohort who ever smoke (no deaths), before fitting. Cohort pattern
# from the NHIS-based cohort reconstructions (Harris, JNCI 1983;71:473-9; Burns et al.,
# NCI Smoking and Tobacco Control Monograph 8, 1997): most men born 1910-1930 smoked;
# women's ever-smoking rose to about half in the 1930s-1940s cohorts; both fell for later
# cohorts, the 1970s cohorts held up by the rise of youth smoking in the 1990s. Cohorts born
# from the mid-1980s follow the collapse of youth smoking (Monitoring the Future: 30-day
# smoking of high-school seniors about 36% in 1997, 19% in 2010, under 8% in 2018, lower
# since), flattening for cohorts born after 2010 (assumption).
ever_cohort <- c(1890, 1900, 1910, 1920, 1930, 1940, 1950, 1960, 1970, 1980, 1985, 1990,
                 1995, 2000, 2005, 2010)
ever_prior <- list(
  male = c(0.62, 0.70, 0.77, 0.80, 0.76, 0.67, 0.57, 0.48, 0.40, 0.38, 0.35, 0.29, 0.19,
           0.12, 0.08, 0.06),
  female = c(0.18, 0.28, 0.42, 0.50, 0.54, 0.53, 0.48, 0.42, 0.36, 0.35, 0.32, 0.26, 0.17,
             0.10, 0.07, 0.05))

# The fit (section 8) moves each sex's curve on the logit scale by a level a and a trend b
# that grows linearly from 0 for cohorts up to 1930 to full for cohorts from 1990 on.
ever_smoking <- function(sex, a, b) {
  s <- names(sexes)[sex + 1]
  base <- approx(ever_cohort, ever_prior[[s]], cohorts, rule = 2)$y
  trend <- pmin(1, pmax(0, (cohorts - 1930) / 60))
  plogis(qlogis(base) + a + b * trend)
}

# Initiation probability among never-smokers at each age: initiators at age x divided by
# those who have not started before x, so that the lifetime share equals ever_smoking().
initiation_probabilities <- function(shares, ever) {
  started <- shares * ever
  not_yet <- 1 - cbind(0, t(apply(started, 1, cumsum)))[, seq_len(ncol(started))]
  p <- started / not_yet
  p[] <- pmin(1, pmax(0, p))
  p
}

# ---------------------------------------------------------------------------------------
# 4. Cessation: annual probability that a current smoker quits for good.
# ---------------------------------------------------------------------------------------
# Calendar trend: piecewise linear between knot years, never falling, flat before the first
# and after the last knot (so projections hold the 2016 level). 0.5%/yr in 1940, before the
# health evidence of the 1950s (assumption); the later knot values are fitted in section 8
# to the NHIS quit ratios, about 25% in 1965, 50% around 2005 and 59% in 2016 (MMWR
# 2011;60:1513, MMWR 2017;65:1457), together with the prevalence series.
cess_year_knots <- c(1940, 1955, 1965, 1980, 1995, 2005, 2016)
cess_1940 <- 0.005
cessation_base <- function(year, knot_values) {
  approx(cess_year_knots, knot_values, year, rule = 2)$y
}
# Age pattern (multiplier of the calendar level): low in adolescence, flat at working ages,
# higher after 65 when quit ratios climb steeply in NHIS (MMWR 2017;65:1457); the profile
# itself is an assumption, checked against the NHIS age groups of the fit.
cess_age_knots <- c(0, 11, 12, 17, 21, 30, 55, 65, 75, 99)
cess_age_mult <- c(0, 0, 0.3, 0.5, 0.8, 0.9, 0.9, 1.3, 1.6, 1.6)

cessation_probabilities <- function(p) {
  age_mult <- approx(cess_age_knots, cess_age_mult, smok_ages)$y
  t(vapply(cohorts, function(b) pmin(0.5, cessation_base(b + smok_ages, p) * age_mult),
           numeric(length(smok_ages))))
}

# ---------------------------------------------------------------------------------------
# 5. Cigarettes per day: category probabilities among those who ever started.
# ---------------------------------------------------------------------------------------
# Reported cigarettes per day are modelled as log-normal around a median that depends on
# sex, age and calendar year, then grouped into the five categories 3 (1-5), 10 (6-14),
# 20 (15-24), 30 (25-34) and 40 (35 and more).
cpd_breaks <- c(5.5, 14.5, 24.5, 34.5)
cpd_sdlog <- 0.55  # spread of log CPD among smokers (assumption)
# Medians in 1965 at ages 35-55: men 18.5, women 14 (assumption), so that about half of
# smokers are in the categories 20 and above, men much more often than women (NHIS 1965).
cpd_median <- c(male = 18.5, female = 14)
# Age pattern: light smoking in adolescence, heaviest at 35-55, lighter in old age (NHIS,
# assumption for the exact shape).
cpd_age_knots <- c(0, 14, 25, 35, 55, 70, 85, 99)
cpd_age_mult <- c(0.5, 0.5, 0.85, 1, 1, 0.9, 0.75, 0.75)
# Calendar pattern: consumption per smoker peaked in the 1960s-1980s and fell after 1990
# (NHIS; the share of daily smokers smoking 30 or more a day fell from about 13% in 2005 to
# about 7% in 2015: MMWR 2016;65:1205). The multipliers are assumptions matching those
# trends; held constant after 2025.
cpd_year_knots <- c(1900, 1950, 1965, 1980, 1990, 2000, 2005, 2010, 2015, 2025)
cpd_year_mult <- c(0.8, 0.85, 1, 1.02, 0.97, 0.88, 0.84, 0.78, 0.7, 0.65)

# Array [cohort, age, category] of category probabilities.
cpd_probabilities <- function(sex) {
  s <- names(sexes)[sex + 1]
  age_mult <- approx(cpd_age_knots, cpd_age_mult, smok_ages)$y
  out <- array(0, c(length(cohorts), length(smok_ages), length(cpd_levels)))
  for (i in seq_along(cohorts)) {
    med <- cpd_median[s] * age_mult *
      approx(cpd_year_knots, cpd_year_mult, cohorts[i] + smok_ages, rule = 2)$y
    cum <- vapply(cpd_breaks, function(k) plnorm(k, log(med), cpd_sdlog), numeric(length(med)))
    out[i, , ] <- t(apply(cbind(0, cum, 1), 1, diff))
  }
  out
}

# ---------------------------------------------------------------------------------------
# 6. Birth-cohort weights for period prevalence (both here and in the simulation check).
# ---------------------------------------------------------------------------------------
# US live births, millions (NCHS Vital Statistics of the United States and National Vital
# Statistics Reports "Births: Final Data"; 1890-1905 are Census Bureau estimates before
# national birth registration). Intermediate years interpolated linearly.
births_year <- c(1890, 1900, 1905, 1910, 1915, 1920, 1925, 1930, 1933, 1935, 1940, 1943,
                 1945, 1947, 1950, 1955, 1957, 1960, 1965, 1970, 1973, 1975, 1980, 1985,
                 1990, 1995, 2000, 2005, 2007, 2010, 2015, 2020, 2100)
births_mill <- c(2.50, 2.65, 2.75, 2.78, 2.97, 2.95, 2.91, 2.62, 2.31, 2.38, 2.56, 3.10,
                 2.86, 3.82, 3.63, 4.10, 4.31, 4.26, 3.76, 3.73, 3.14, 3.14, 3.61, 3.76,
                 4.16, 3.90, 4.06, 4.14, 4.32, 4.00, 3.98, 3.61, 3.61)
# Share of boys among births: sex ratio at birth about 1.05 (NCHS).
male_share_at_birth <- 1.05 / 2.05
cohort_weight <- function(b, sex) {
  approx(births_year, births_mill, b, rule = 2)$y *
    ifelse(sex == 0, male_share_at_birth, 1 - male_share_at_birth)
}

# ---------------------------------------------------------------------------------------
# 7. Analytic cohort model: the expected course of a birth cohort under the simulator's rules.
# ---------------------------------------------------------------------------------------
# A person is a never-smoker before the initiation age, a current smoker from it up to the
# year before cessation (cessation may fall in the initiation year) and a former smoker
# from the cessation age on. Initiation and cessation draws do not depend on survival.
# Deaths use the never-smoker value before initiation, the current-smoker value from the
# initiation age, and for former smokers the current-smoker excess decaying with the
# simulator's formula, exp((age - quit age)^1.08 * (0.00102 CPD - 0.1711 + 0.00171 quit age)).
# The never-smoker value at each age is set so that the cohort's expected deaths equal the
# all-cause life-table deaths: never = all-cause / (share never + share current x RR + sum
# over former smokers of share x (1 + (RR - 1) x decay)); current = never x RR, capped at 1.
# Input matrices have one row per cohort: init and cess by age 0..99, all_cause and rr by
# age 0..109; decay comes from former_decay(). Returns, by cohort and age, the probabilities
# of being alive at the start of the age (present) and a current or former smoker during
# it, and the two mortality values.
cohort_model <- function(init, cess, all_cause, rr, decay) {
  nb <- nrow(all_cause)
  na <- ncol(all_cause)
  nq <- ncol(cess)
  out <- list(present = matrix(0, nb, na), current = matrix(0, nb, na),
              former = matrix(0, nb, na), never_q = matrix(0, nb, na),
              current_q = matrix(0, nb, na))
  never <- rep(1, nb)
  smoking <- rep(0, nb)
  former <- matrix(0, nb, nq)  # alive former smokers by quit age
  for (x in seq_len(na) - 1) {
    h <- if (x < ncol(init)) init[, x + 1] else 0
    q <- if (x < nq) cess[, x + 1] else 0
    r <- rr[, x + 1]
    starters <- never * h
    smokers_now <- smoking + starters
    quitters <- smokers_now * q
    past <- seq_len(min(x, nq))  # columns of quit ages below x
    present <- never + smoking + rowSums(former)
    weight <- never - starters + smokers_now * r +
      rowSums(former[, past, drop = FALSE] * (1 + (r - 1) * decay[[x + 1]]))
    m0 <- ifelse(weight > 0, all_cause[, x + 1] * present / weight, all_cause[, x + 1])
    m0 <- pmin(1, m0)
    m1 <- pmin(1, m0 * r)
    m_former <- pmin(1, (m1 - m0) * decay[[x + 1]] + m0)
    out$present[, x + 1] <- present
    out$current[, x + 1] <- smokers_now - quitters
    out$former[, x + 1] <- rowSums(former) + quitters
    out$never_q[, x + 1] <- m0
    out$current_q[, x + 1] <- m1
    never <- (never - starters) * (1 - m0)
    smoking <- (smokers_now - quitters) * (1 - m1)
    former[, past] <- former[, past] * (1 - m_former)
    if (x < nq) former[, x + 1] <- quitters * (1 - m1)
  }
  out
}

# Mean decay of the former-smoker excess risk at each age x (list element x + 1), by cohort
# (rows) and quit age below x (columns). A smoker keeps his rank in the cigarettes-per-day
# distribution from year to year, so smokers are followed in rank groups: each group's
# average CPD from age 17 (or the quit age, if younger) to the quit age gives its decay
# rate, and the decay is averaged over the groups (the rate varies too much between light
# and heavy smokers for the average CPD alone to give the mean decay).
former_decay <- function(cpd, n_ages, n_quit, groups = 10) {
  ranks <- (seq_len(groups) - 0.5) / groups
  nb <- dim(cpd)[1]
  coef <- array(0, c(nb, n_quit, groups))
  for (i in seq_len(nb)) {
    cum <- t(apply(cpd[i, , ], 1, cumsum))
    for (g in seq_len(groups)) {
      level <- cpd_levels[pmin(rowSums(cum < ranks[g]), length(cpd_levels) - 1) + 1]
      from <- pmin(17, seq_len(n_quit) - 1)
      avg <- vapply(seq_len(n_quit), function(j) mean(level[(from[j] + 1):j]), 0)
      coef[i, , g] <- 0.00102 * avg - 0.1711 + 0.00171 * (seq_len(n_quit) - 1)
    }
  }
  lapply(seq_len(n_ages) - 1, function(x) {
    past <- seq_len(min(x, n_quit))
    lag <- rep((x - past + 1)^1.08, each = nb)
    d <- matrix(0, nb, length(past))
    for (g in seq_len(groups)) d <- d + exp(lag * coef[, past, g]) / groups
    d
  })
}

# Period shares among adults: cohorts weighted by their births, ages from min_age up to
# max_age or the oldest age the cohort range reaches in that year.
period_sums <- function(fit, cohorts, weight, years, min_age = 18,
                        max_age = ncol(fit$present) - 1) {
  t(vapply(years, function(y) {
    ages <- min_age:max_age
    rows <- match(y - ages, cohorts)
    ok <- !is.na(rows)
    idx <- cbind(rows[ok], ages[ok] + 1)
    w <- weight[rows[ok]]
    c(present = sum(w * fit$present[idx]), current = sum(w * fit$current[idx]),
      former = sum(w * fit$former[idx]))
  }, numeric(3)))
}

shares_from_sums <- function(s, years) {
  data.frame(year = years, current = s[, "current"] / s[, "present"],
             former = s[, "former"] / s[, "present"],
             quit_ratio = s[, "former"] / (s[, "current"] + s[, "former"]))
}

# ---------------------------------------------------------------------------------------
# 8. Fit of the level parameters with the analytic cohort model.
# ---------------------------------------------------------------------------------------
# Targets: NHIS adult (18+) current cigarette smoking, percent: all adults 1965-2018 (NCHS,
# Health, United States; CDC MMWR "Cigarette smoking among adults" series), by sex in 1965
# (NCHS) and 1990-2018 (MMWR 2002;51:642 for 2000, 2011;60:1207 for 2005 and 2010,
# 2016;65:1205 for 2015, 2019;68:1013 for 2018; 1990 from the same NHIS series), and quit
# ratios (former / ever smokers): about 25% in 1965, 50% around 2005, 59% in 2016.
nhis_prevalence <- c(`1965` = 42.4, `1970` = 37.4, `1980` = 33.2, `1990` = 25.5,
                     `2000` = 23.3, `2005` = 20.9, `2010` = 19.3, `2015` = 15.1, `2018` = 13.7)
nhis_prevalence_male <- c(`1965` = 51.9, `1990` = 28.4, `2000` = 25.7, `2005` = 23.9,
                          `2010` = 21.5, `2015` = 16.7, `2018` = 15.6)
nhis_prevalence_female <- c(`1965` = 33.9, `1990` = 22.8, `2000` = 21.0, `2005` = 18.1,
                            `2010` = 17.3, `2015` = 13.6, `2018` = 12.0)
nhis_quit_ratio <- c(`1965` = 25, `2005` = 50, `2016` = 59)
# By age group, both sexes, from the same MMWR reports (2005-2018).
nhis_age_groups <- list(`18-24` = 18:24, `25-44` = 25:44, `45-64` = 45:64, `65+` = 65:109)
nhis_prevalence_by_age <- rbind(`2005` = c(24.4, 24.1, 21.6, 8.6),
                                `2010` = c(20.1, 22.0, 21.1, 9.5),
                                `2015` = c(13.0, 17.7, 17.0, 8.4),
                                `2018` = c(7.8, 16.5, 16.3, 8.4))
colnames(nhis_prevalence_by_age) <- names(nhis_age_groups)
# Weights of the squared differences (percentage points): the all-adult series counts fully,
# the by-sex series half, the rounded quit ratios and the age groups a quarter.
fit_weights <- c(all = 1, sex = 0.5, quit = 0.25, age = 0.25)

all_cause <- lapply(sexes, cohort_all_cause)
rel_risk <- lapply(sexes, relative_risk)
init_shares <- lapply(sexes, initiation_age_shares)
cpd_probs <- lapply(sexes, cpd_probabilities)
decay <- lapply(cpd_probs, former_decay, n_ages = length(mort_ages), n_quit = length(smok_ages))

# Fitted parameters: ever-smoking level and trend by sex (logit scale), and the logs of the
# increases of the cessation level from one knot year to the next.
unpack <- function(theta) {
  list(ever = list(male = theta[1:2], female = theta[3:4]),
       cess = cess_1940 + cumsum(c(0, exp(theta[5:10]))))
}

build_smoking <- function(theta) {
  p <- unpack(theta)
  cess <- cessation_probabilities(p$cess)
  lapply(sexes, function(s) {
    e <- p$ever[[s + 1]]
    list(init = initiation_probabilities(init_shares[[s + 1]],
                                         ever_smoking(s, e[1], e[2])),
         cess = cess)
  })
}

run_model <- function(tabs, rows = seq_along(cohorts), row_decay = decay) {
  lapply(sexes, function(s) {
    k <- s + 1
    cohort_model(tabs[[k]]$init[rows, ], tabs[[k]]$cess[rows, ], all_cause[[k]][rows, ],
                 rel_risk[[k]][rows, ], row_decay[[k]])
  })
}

model_summary <- function(fit, years, rows = seq_along(cohorts)) {
  sums <- lapply(sexes, function(s) period_sums(fit[[s + 1]], cohorts[rows],
                                                cohort_weight(cohorts[rows], s), years))
  list(by_sex = lapply(sums, shares_from_sums, years = years),
       both = shares_from_sums(sums$male + sums$female, years))
}

# Current smoking (both sexes) by age group: one row per year, one column per group.
prevalence_by_age <- function(fit, years, rows = seq_along(cohorts)) {
  vapply(nhis_age_groups, function(a) {
    sums <- lapply(sexes, function(s) {
      period_sums(fit[[s + 1]], cohorts[rows], cohort_weight(cohorts[rows], s), years,
                  min(a), max(a))
    })
    shares_from_sums(sums$male + sums$female, years)$current
  }, numeric(length(years)))
}

target_years <- sort(unique(as.integer(c(names(nhis_prevalence), names(nhis_quit_ratio)))))
# Cohorts born after 2000 are not adults in any target year: the fit leaves them out.
fit_rows <- which(cohorts <= 2000)
fit_decay <- lapply(decay, function(d) lapply(d, function(m) m[fit_rows, , drop = FALSE]))

age_years <- as.integer(rownames(nhis_prevalence_by_age))

objective <- function(theta) {
  fit <- run_model(build_smoking(theta), fit_rows, fit_decay)
  sm <- model_summary(fit, target_years, fit_rows)
  by_age <- 100 * prevalence_by_age(fit, age_years, fit_rows)
  pick <- function(x, target) 100 * x[match(names(target), target_years)]
  fit_weights[["all"]] * sum((pick(sm$both$current, nhis_prevalence) - nhis_prevalence)^2) +
    fit_weights[["sex"]] * sum((pick(sm$by_sex$male$current, nhis_prevalence_male) -
                                  nhis_prevalence_male)^2) +
    fit_weights[["sex"]] * sum((pick(sm$by_sex$female$current, nhis_prevalence_female) -
                                  nhis_prevalence_female)^2) +
    fit_weights[["quit"]] * sum((pick(sm$both$quit_ratio, nhis_quit_ratio) -
                                   nhis_quit_ratio)^2) +
    fit_weights[["age"]] * sum((by_age - nhis_prevalence_by_age)^2)
}

# Starting values: the result of an earlier fit from neutral values (no shift of the
# ever-smoking curves, quitting rising by 0.5 point per knot interval), to save time.
theta0 <- c(-0.055, -0.074, 0.041, -0.404, -4.51, -4.81, -20, -16.5, -15.4, -4.33)

cat("Fitting the level parameters to the NHIS series ...\n")
fit_result <- optim(theta0, objective, method = "BFGS", control = list(maxit = 300))
if (fit_result$convergence != 0) stop("the fit did not converge: ", fit_result$message)
theta <- fit_result$par
cat(sprintf("  weighted sum of squared differences: %.2f\n", fit_result$value))
fitted <- unpack(theta)
cat(sprintf("  ever-smoking shifts (logit): men %.3f %+.3f x trend, women %.3f %+.3f x trend\n",
            fitted$ever$male[1], fitted$ever$male[2], fitted$ever$female[1],
            fitted$ever$female[2]))
cat("  cessation level by year (%/yr, times 0.9 at ages 30-55):",
    paste0(cess_year_knots, ": ", sprintf("%.2f", 100 * fitted$cess), collapse = ", "), "\n")

# ---------------------------------------------------------------------------------------
# 9. Final tables for every cohort, with the never/current mortality split of the model.
# ---------------------------------------------------------------------------------------
smoking <- build_smoking(theta)
model <- run_model(smoking)

# ---------------------------------------------------------------------------------------
# 10. Writing the tables.
# ---------------------------------------------------------------------------------------
# Probabilities with 6 significant digits; atof reads the exponent form of small values.
fmt <- function(x) sprintf("%.6g", x)

write_lines <- function(lines, path, max_chars) {
  if (max(nchar(lines)) >= max_chars) stop(path, ": a line exceeds the loader's buffer")
  con <- file(path, "wb")
  on.exit(close(con))
  writeLines(lines, con, sep = "\n")
}

# Initiation and cessation: SEX,AGE, then one column per single-year cohort.
write_age_table <- function(tables, path) {
  header <- paste(c("SEX", "AGE", cohorts), collapse = ",")
  rows <- unlist(lapply(sexes, function(s) {
    m <- tables[[s + 1]]
    vapply(seq_along(smok_ages), function(j) {
      paste(c(s, smok_ages[j], fmt(m[, j])), collapse = ",")
    }, "")
  }))
  write_lines(c(header, rows), path, 3000)
}

# CPD: SEX,START_YOB,END_YOB,AGE,CAT0..CAT4; each row's categories sum to 1 after rounding.
write_cpd_table <- function(probs, path) {
  header <- paste(c("SEX", "START_YOB", "END_YOB", "AGE",
                    paste0("CAT", seq_along(cpd_levels) - 1)), collapse = ",")
  rows <- unlist(lapply(sexes, function(s) {
    p <- probs[[s + 1]]
    grid <- expand.grid(age = seq_along(smok_ages), cohort = seq_along(cohorts))
    vals <- sapply(seq_along(cpd_levels),
                   function(k) round(p[cbind(grid$cohort, grid$age, k)], 6))
    vals[, ncol(vals)] <- pmax(0, 1 - rowSums(vals[, -ncol(vals), drop = FALSE]))
    paste(s, cohorts[grid$cohort], cohorts[grid$cohort], smok_ages[grid$age],
          apply(matrix(fmt(round(vals, 6)), ncol = ncol(vals)), 1, paste, collapse = ","),
          sep = ",")
  }))
  write_lines(c(header, rows), path, 3000)
}

# Mortality: SEX,YOB,AGE, then the never-smoker and current-smoker probabilities and four
# columns the simulator does not read, written as 0.
write_mortality_table <- function(model, path) {
  header <- "SEX,YOB,AGE,NEVER_SMOKER,CURRENT_SMOKER,UNUSED_2,UNUSED_3,UNUSED_4,UNUSED_5"
  rows <- unlist(lapply(sexes, function(s) {
    m <- model[[s + 1]]
    grid <- expand.grid(age = seq_along(mort_ages), cohort = seq_along(cohorts))
    never <- m$never_q[cbind(grid$cohort, grid$age)]
    current <- m$current_q[cbind(grid$cohort, grid$age)]
    last <- mort_ages[grid$age] == max(mort_ages)
    never[last] <- 1
    current[last] <- 1
    paste(s, cohorts[grid$cohort], mort_ages[grid$age], fmt(never), fmt(current),
          "0,0,0,0", sep = ",")
  }))
  write_lines(c(header, rows), path, 1001)
}

paths <- c(init = file.path(out_dir, "smok", "initiation.csv"),
           cess = file.path(out_dir, "smok", "cessation.csv"),
           cpd = file.path(out_dir, "smok", "cpd.csv"),
           mort = file.path(out_dir, "mort", "acm.csv"))
write_age_table(lapply(smoking, `[[`, "init"), paths[["init"]])
write_age_table(lapply(smoking, `[[`, "cess"), paths[["cess"]])
write_cpd_table(cpd_probs, paths[["cpd"]])
write_mortality_table(model, paths[["mort"]])

# Re-reads the files the way the simulator's loaders split them (fields between commas,
# empty fields dropped) and checks what the loaders require or refuse.
read_fields <- function(path) {
  lines <- readLines(path)
  lapply(strsplit(lines, ",", fixed = TRUE), function(f) f[f != ""])
}
check_written_tables <- function() {
  grid <- length(sexes) * length(smok_ages)
  init_values <- NULL
  for (kind in c("init", "cess")) {
    f <- read_fields(paths[[kind]])
    stopifnot(toupper(f[[1]][1]) == "SEX", identical(as.integer(f[[1]][-(1:2)]), cohorts),
              length(f) == grid + 1, all(lengths(f) == length(cohorts) + 2))
    v <- matrix(as.numeric(unlist(lapply(f[-1], `[`, -(1:2)))), ncol = length(cohorts),
                byrow = TRUE)
    stopifnot(!anyNA(v), all(v >= 0 & v <= 1))
    if (kind == "init") init_values <- v
  }
  f <- read_fields(paths[["cpd"]])
  k <- length(f[[1]]) - 4
  stopifnot(toupper(f[[1]][1]) == "SEX", k == length(cpd_levels),
            length(f) == length(cohorts) * grid + 1, all(lengths(f) == k + 4))
  rows <- matrix(as.numeric(unlist(f[-1])), ncol = k + 4, byrow = TRUE)
  stopifnot(!anyNA(rows), all(rows[, 2] == rows[, 3]), all(rows[, 2] %in% cohorts),
            all(abs(rowSums(rows[, -(1:4)]) - 1) < 1e-5))
  # Every cell with a positive initiation probability needs CPD data (here: every cell).
  has_cpd <- paste(rows[, 1], rows[, 2], rows[, 4])
  positive <- which(init_values > 0, arr.ind = TRUE)
  needed <- paste((positive[, 1] - 1) %/% length(smok_ages), cohorts[positive[, 2]],
                  (positive[, 1] - 1) %% length(smok_ages))
  stopifnot(all(needed %in% has_cpd))
  f <- read_fields(paths[["mort"]])
  stopifnot(toupper(f[[1]][1]) == "SEX", length(f[[1]]) == 9,
            length(f) == length(sexes) * length(cohorts) * length(mort_ages) + 1,
            all(lengths(f) == 9))
  rows <- matrix(as.numeric(unlist(f[-1])), ncol = 9, byrow = TRUE)
  stopifnot(!anyNA(rows), min(rows[, 2]) == min(cohorts), all(rows[, 4:9] >= 0),
            all(rows[, 4:9] <= 1), all(rows[rows[, 3] == max(mort_ages), 4:5] == 1),
            all(rows[, 6:9] == 0), all(rows[, 5] >= rows[, 4]))
}
check_written_tables()

# ---------------------------------------------------------------------------------------
# 11. Analytic comparison with the published figures (data-raw/validation/).
# ---------------------------------------------------------------------------------------
check_years <- sort(unique(c(target_years, seq(1950, 2050, 5))))
summary_all <- model_summary(model, check_years)
pct <- function(x) round(100 * x, 1)
lookup <- function(target, years) unname(target[as.character(years)])
prevalence_check <- data.frame(
  year = check_years,
  nhis_all = lookup(nhis_prevalence, check_years), model_all = pct(summary_all$both$current),
  nhis_men = lookup(nhis_prevalence_male, check_years),
  model_men = pct(summary_all$by_sex$male$current),
  nhis_women = lookup(nhis_prevalence_female, check_years),
  model_women = pct(summary_all$by_sex$female$current),
  nhis_quit_ratio = lookup(nhis_quit_ratio, check_years),
  model_quit_ratio = pct(summary_all$both$quit_ratio))
write.csv(prevalence_check, file.path(val_dir, "analytic_prevalence.csv"), row.names = FALSE,
          na = "")

age_check <- round(100 * prevalence_by_age(model, age_years), 1)
write.csv(data.frame(year = age_years, nhis = nhis_prevalence_by_age, model = age_check,
                     check.names = FALSE),
          file.path(val_dir, "analytic_prevalence_by_age.csv"), row.names = FALSE)

# Period life expectancy at birth implied by the tables: the model's deaths at each age in a
# calendar year (cohort = year - age) over those alive at the start of that age.
life_expectancy <- function(q) sum(cumprod(1 - q)) + 0.5
model_period_q <- function(m, year) {
  vapply(mort_ages, function(x) {
    i <- match(year - x, cohorts)
    if (x == max(mort_ages)) return(1)
    1 - m$present[i, x + 2] / m$present[i, x + 1]
  }, 0)
}
le_years <- c(2000, 2005, 2010, 2014, 2030, 2050)
le_check <- do.call(rbind, lapply(sexes, function(s) {
  data.frame(year = le_years, sex = names(sexes)[s + 1],
             life_table = round(vapply(le_years, function(y)
               life_expectancy(period_all_cause_q(y, s)), 0), 2),
             model = round(vapply(le_years, function(y)
               life_expectancy(model_period_q(model[[s + 1]], y)), 0), 2))
}))
write.csv(le_check, file.path(val_dir, "analytic_life_expectancy.csv"), row.names = FALSE)

# Cohort view: share who ever start by age 35 and share of smokers at 20 or more a day
# (categories 20, 30, 40) at age 45, by sex and birth cohort.
cohort_check <- do.call(rbind, lapply(sexes, function(s) {
  init <- smoking[[s + 1]]$init
  rows <- match(seq(1890, 2100, 10), cohorts)
  data.frame(cohort = cohorts[rows], sex = names(sexes)[s + 1],
             ever_by_35 = pct(1 - apply(1 - init[rows, smok_ages <= 35], 1, prod)),
             heavy_at_45 = pct(rowSums(cpd_probs[[s + 1]][rows, smok_ages == 45, 3:5])))
}))
write.csv(cohort_check, file.path(val_dir, "analytic_cohorts.csv"), row.names = FALSE)

# Cigarettes per day among current smokers by calendar year (adults 18+).
cpd_by_year <- function(years) {
  do.call(rbind, lapply(years, function(y) {
    tot <- c(n = 0, heavy = 0, cpd = 0)
    for (s in sexes) {
      ages <- 18:max(smok_ages)
      rows <- match(y - ages, cohorts)
      ok <- !is.na(rows)
      w <- cohort_weight(y - ages[ok], s) * model[[s + 1]]$current[cbind(rows[ok], ages[ok] + 1)]
      p <- cpd_probs[[s + 1]]
      dist <- sapply(seq_along(cpd_levels), function(k) p[cbind(rows[ok], ages[ok] + 1, k)])
      tot <- tot + c(sum(w), sum(w * rowSums(dist[, 3:5])), sum(w * dist %*% cpd_levels))
    }
    data.frame(year = y, share_20_or_more = pct(tot[["heavy"]] / tot[["n"]]),
               mean_cpd = round(tot[["cpd"]] / tot[["n"]], 1))
  }))
}
write.csv(cpd_by_year(c(1965, 1980, 1990, 2000, 2005, 2010, 2015, 2018)),
          file.path(val_dir, "analytic_cpd.csv"), row.names = FALSE)

# Markdown summary of the analytic comparison (targets: 3 points, 1 year).
md_lines <- function(measure, published, model_value, tolerance, digits) {
  ok <- !is.na(published)
  sprintf("| %s | %d | %s | %s | %+.*f | %s |", measure, prevalence_check$year[ok],
          format(published[ok]), format(model_value[ok]), digits,
          model_value[ok] - published[ok],
          ifelse(abs(model_value[ok] - published[ok]) <= tolerance, "yes", "no"))
}
le_ok <- le_check$year <= max(lt_years)
writeLines(c(
  "# Default tables: analytic expectation against published US figures", "",
  paste("Expected values of the simulation computed exactly from the tables (cohorts 1890 on,",
        "weighted by US births; adults 18+; in 1965 ages 18-75 only)."), "",
  "| measure | year | published | analytic | difference | within target |",
  "|---|---|---|---|---|---|",
  md_lines("current smoking, adults (%)", prevalence_check$nhis_all,
           prevalence_check$model_all, 3, 1),
  md_lines("current smoking, men (%)", prevalence_check$nhis_men,
           prevalence_check$model_men, 3, 1),
  md_lines("current smoking, women (%)", prevalence_check$nhis_women,
           prevalence_check$model_women, 3, 1),
  md_lines("quit ratio, adults (%)", prevalence_check$nhis_quit_ratio,
           prevalence_check$model_quit_ratio, 3, 1),
  unlist(lapply(names(nhis_age_groups), function(g) {
    d <- age_check[, g] - nhis_prevalence_by_age[, g]
    sprintf("| current smoking, ages %s (%%) | %d | %.1f | %.1f | %+.1f | %s |", g, age_years,
            nhis_prevalence_by_age[, g], age_check[, g], d, ifelse(abs(d) <= 3, "yes", "no"))
  })),
  sprintf("| life expectancy at birth, %s (years) | %d | %.2f | %.2f | %+.2f | %s |",
          le_check$sex[le_ok], le_check$year[le_ok], le_check$life_table[le_ok],
          le_check$model[le_ok], le_check$model[le_ok] - le_check$life_table[le_ok],
          ifelse(abs(le_check$model[le_ok] - le_check$life_table[le_ok]) <= 1, "yes", "no"))),
  file.path(val_dir, "analytic_comparison.md"))

cat("Tables written to", out_dir, "\n")
print(prevalence_check[prevalence_check$year %in% target_years, ], row.names = FALSE)
print(le_check, row.names = FALSE)
