# What an installed package offers to read: help pages, vignettes, a citation.

test_that("the package, its tables and its methods have help pages", {
  for (topic in c("Velmora", "Velmora-package", "vlm_default_tables", "cigarettes_per_day",
                  "vlm-methods", "print.vlm_compare", "autoplot.vlm_prevalence",
                  "format.Rcpp_VLMInterface", "vlm_histories", "summary.vlm_histories",
                  "vlm_simulate_cohort", "vlm_cpd_long", "vlm_run_record", "vlm_reproduce",
                  "vlm_verify", "vlm_engine", "vlm_config", "vlm_write_file", "vlm_run_legacy")) {
    expect_length(help(topic, package = "Velmora"), 1L)
  }
})

test_that("citation() prints the reference without warnings", {
  expect_silent(reference <- citation("Velmora"))
  text <- format(reference, style = "text")
  expect_match(text, "The Velmora developers", fixed = TRUE)
  expect_match(text, paste("R package version", packageVersion("Velmora")), fixed = TRUE)
  expect_silent(utils::capture.output(print(reference, style = "bibtex")))
})

test_that("the vignettes are installed, built", {
  installed <- vignette(package = "Velmora")$results
  skip_if(nrow(installed) == 0L, "installed from the sources without building the vignettes")
  expect_setequal(installed[, "Item"], c("getting-started", "policy-scenarios"))
  docs <- system.file("doc", package = "Velmora")
  expect_true(all(file.exists(file.path(docs, c("getting-started.html",
                                                "policy-scenarios.html")))))
})
