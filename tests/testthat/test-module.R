test_that("the module exposes VLMInterface with the core version", {
  vlm <- new(VLMInterface)
  expect_identical(vlm$get_vlm_core_version(), "6.5.3")
})

test_that("the library registers only the module boot routine", {
  dll <- getLoadedDLLs()[["Velmora"]]
  routines <- getDLLRegisteredRoutines(dll)
  expect_identical(names(routines$.Call), "_rcpp_module_boot_VovazarEvizudade")
  expect_identical(routines$.Call[[1]]$numParameters, 0L)
  expect_length(routines$.C, 0)
  expect_length(routines$.Fortran, 0)
  expect_length(routines$.External, 0)
  expect_false(unclass(dll)[["dynamicLookup"]])
})
