# Every plot rendered to PNG with both engines, and the choices behind them:
# colours per group, line types per run, facets for crowded groups, titles.

expect_png <- function(file, label) {
  expect_identical(readBin(file, "raw", 8L),
                   as.raw(c(0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a)), label = label)
  # A blank 800 x 500 image takes about 2 kB; drawn lines and text far more.
  expect_gt(file.size(file), 8000, label = label)
}

render_png <- function(draw) {
  file <- tempfile(fileext = ".png")
  grDevices::png(file, width = 800, height = 500)
  tryCatch(draw(), finally = grDevices::dev.off())
  file
}

test_that("every plot renders to PNG with base graphics and with ggplot2", {
  local_params_cache()
  plots <- c(method_summaries(), list(
    compare = method_comparison(),
    compare_faceted = method_comparison(age_groups = c(0, 20, 40)),
    pooled = vlm_prevalence(method_histories(), group = NULL),
    cohorts = vlm_prevalence(method_histories(), group = c("sex", "birth_cohort")),
    histories = vlm_simulate(run_engine("legacy_random"), varied_persons(60), threads = 1)
  ))
  engines <- c("base", if (requireNamespace("ggplot2", quietly = TRUE)) "ggplot2")
  for (name in names(plots)) {
    x <- plots[[name]]
    expect_png(render_png(function() expect_identical(plot(x), x)), paste(name, "base"))
    if ("ggplot2" %in% engines) {
      gg <- ggplot2::autoplot(x)
      expect_s3_class(gg, "ggplot")
      expect_png(render_png(function() print(gg)), paste(name, "ggplot2"))
    }
  }
  expect_png(render_png(function() vlm_plot_overview(method_histories(), from_age = 20L)),
             "overview")
  expect_error(plot(plots$cpd, col = "red"), "take only a title (main)", fixed = TRUE)
  expect_error(plot(plots$cpd, 1:3), "take only a title (main)", fixed = TRUE)
  if (!("ggplot2" %in% engines)) skip("ggplot2 is not installed")
})

test_that("groups get colours, and facets only where they would crowd a panel", {
  layout <- function(x, ...) {
    got <- Velmora:::.vlm_group_layout(x, ...)
    list(colours = levels(got$colour), title = got$colour_title, facets = levels(got$facet))
  }
  cohorts <- function(sexes, years) expand.grid(sex = sexes, birth_cohort = years)
  ages <- expand.grid(sex = 0:1, age_group = factor(c("0-17", "18-24", "25-44", "45-64", "65+")))
  cases <- list(
    list(cohorts(0:1, 1950), list(), c("Male", "Female"), "Sex", "all"),
    list(cohorts(1, 1950), list(), "all", NULL, "all"),
    list(cohorts(0:1, c(1930, 1960, 1990)), list(), c("1930", "1960", "1990"), "Birth cohort",
         c("Male", "Female")),
    list(cohorts(0:1, 1931:1990), list(), as.character(1931:1990), "Birth cohort",
         c("Male", "Female")),
    list(ages, list(lines = 2L), c("Male", "Female"), "Sex",
         paste("ages", c("0-17", "18-24", "25-44", "45-64", "65+"))),
    list(cohorts(0:1, c(1930, 1960)), list(facets = FALSE),
         c("Male, 1930", "Male, 1960", "Female, 1930", "Female, 1960"), "Sex, Birth cohort",
         "all"),
    list(cohorts(0:1, c(1930, 1960)), list(colours = FALSE), "all", NULL,
         c("Male, born 1930", "Male, born 1960", "Female, born 1930", "Female, born 1960"))
  )
  for (case in cases) {
    expect_identical(do.call(layout, c(list(case[[1]]), case[[2]])),
                     list(colours = case[[3]], title = case[[4]], facets = case[[5]]),
                     label = paste(names(case[[1]]), collapse = " x "))
  }
  many <- Velmora:::.vlm_group_colours(as.character(1931:1990))
  expect_identical(length(unique(many)), 60L)
  expect_identical(unname(Velmora:::.vlm_group_colours(c("Male", "Female"))),
                   c("#0072B2", "#D55E00"))
})

test_that("titles name cohort, sex and scenario, and legends keep runs and groups apart", {
  women <- method_histories()[3:5, ]
  women$sex <- NULL
  one_sex <- Velmora:::.vlm_prevalence_figure(vlm_prevalence(women, sex = 1L))
  expect_identical(one_sex$subtitle, "Women born 1960, 3 persons")
  expect_null(one_sex$colour_title)
  expect_identical(levels(one_sex$data$colour), "all")

  local_params_cache()
  x <- method_comparison(age_groups = c(0, 20, 40))
  figure <- Velmora:::.vlm_compare_figure(x)
  expect_identical(figure$title, "Scenario \"quitting tripled\" against base")
  # Three age groups in both runs fit one panel: the two sexes make the facets.
  expect_identical(figure$colour_title, "Age group")
  expect_identical(levels(figure$data$colour), c("0-19", "20-39", "40+"))
  expect_identical(figure$linetypes, c(Base = "solid", `quitting tripled` = "22"))
  # Runs only in the prevalence panels; the differences carry no run.
  runs <- split(figure$data$linetype, figure$data$row)
  expect_identical(lapply(runs, function(r) sort(unique(as.character(r)), na.last = TRUE)),
                   list(`Smoking prevalence (%)` = c("Base", "quitting tripled"),
                        `Deaths averted, cumulative` = NA_character_,
                        `Life-years gained, cumulative` = NA_character_))
  expect_identical(levels(figure$data$facet), c("Male", "Female"))
  expect_identical(Velmora:::.vlm_compare_title(c(base = "Base", scenario = "Scenario")),
                   "Scenario against base")

  skip_if_not_installed("ggplot2")
  gg <- ggplot2::autoplot(x)
  expect_s3_class(gg$facet, "FacetGrid")
  expect_identical(gg$labels$title, figure$title)
  expect_identical(gg$scales$get_scales("colour")$name, "Age group")
  expect_identical(gg$scales$get_scales("linetype")$name, "Run")
  gg_one <- ggplot2::autoplot(vlm_prevalence(women, sex = 1L))
  expect_identical(gg_one$scales$get_scales("colour")$guide, "none")
  expect_identical(gg_one$labels$subtitle, "Women born 1960, 3 persons")
})
