# Runs whose chunks are jobs of a real SLURM scheduler, through
# future.batchtools and the package's template: the one-machine histories,
# and a dataset written by the jobs. `make test` starts a one-node cluster on
# this machine for them (tools/slurm); elsewhere they skip, saying why, except
# where VELMORA_REQUIRE_SCHEDULER=true (CI) makes a missing scheduler a failure.

skip_without_slurm <- function() {
  skip_if_not_installed("future.batchtools")
  missing <- if (!nzchar(Sys.which("sbatch")) || !nzchar(Sys.which("sinfo"))) {
    "no SLURM scheduler: sbatch and sinfo are not installed"
  } else {
    answer <- suppressWarnings(system2("sinfo", c("--noheader", "--format=%T"), stdout = TRUE,
                                       stderr = TRUE, timeout = 30))
    if (!is.null(attr(answer, "status")) || !any(answer %in% c("idle", "mixed"))) {
      paste("no SLURM scheduler answers with an idle node",
            "(tools/slurm/start.sh starts one here, as root)")
    }
  }
  if (is.null(missing)) return(invisible())
  if (identical(Sys.getenv("VELMORA_REQUIRE_SCHEDULER"), "true")) stop(missing, call. = FALSE)
  skip(missing)
}

# plan(batchtools_slurm) with the package's template until the calling test
# ends: the registries in a temporary folder, jobs polled often, the jobs' R
# finding this session's libraries through R_LIBS, and USER set (batchtools
# asks the queue for the jobs of $USER; without it, every job looks lost).
local_slurm_plan <- function(resources, env = parent.frame()) {
  registries <- tempfile("vlm-slurm-")
  old <- options(future.cache.path = file.path(registries, ".future"),
                 future.wait.interval = 0.1)
  old_env <- Sys.getenv(c("R_LIBS", "USER"), unset = NA)
  Sys.setenv(R_LIBS = paste(.libPaths(), collapse = .Platform$path.sep))
  if (!nzchar(Sys.getenv("USER"))) Sys.setenv(USER = Sys.info()[["user"]])
  restore <- bquote({
    options(.(old))
    Sys.unsetenv(.(names(old_env)[is.na(old_env)]))
    if (!all(is.na(.(old_env)))) do.call(Sys.setenv, as.list(.(old_env[!is.na(old_env)])))
    unlink(.(registries), recursive = TRUE)
  })
  do.call(on.exit, list(restore, TRUE, FALSE), envir = env)
  template <- system.file("templates", "slurm.tmpl", package = "Velmora", mustWork = TRUE)
  local_plan(future.batchtools::batchtools_slurm, template = template, workers = 2,
             resources = resources, env = env)
}

test_that("jobs of a SLURM scheduler give the one-machine histories on their cores and write datasets", {
  skip_without_slurm()
  local_slurm_plan(list(ncpus = 2, memory = 512, walltime = 10))
  vlm <- run_engine("legacy_random", "sparse")
  vlm$rngstream_seed <- c(11, 22, 33, 44, 55, 66)
  people <- varied_persons(50)
  expected <- one_machine(vlm, 5L)$runSimFromDataFrame(people)
  # Each job runs on the two cores of its allocation.
  bundle <- vlm_run_future(vlm, people, segments = 5, attach_run_info = TRUE)
  expect_identical(bundle$results, expected)
  expect_identical(bundle$run_info$threads, c(2L, 2L))

  # The jobs write the parts, and report the allocation they ran in.
  path <- local_dataset_path()
  allocation <- vlm_run_future(
    vlm, people, segments = 5, dataset = path,
    summarise = function(r) c(job = Sys.getenv("SLURM_JOB_ID"),
                              cpus = Sys.getenv("SLURM_CPUS_PER_TASK")),
    combine = function(values) do.call(rbind, values)
  )
  expect_identical(vlm_open_dataset(path), expected)
  path <- local_dataset_path()
  vlm_run_future(vlm, people, segments = 5, dataset = path, cpd = "runs")
  expect_identical(vlm_open_dataset(path, table = "cpd_runs"),
                   vlm_cpd_runs(vlm_simulate(vlm, people, segments = 5, cpd = "runs")))
  expect_true(all(nzchar(allocation[, "job"])))
  expect_identical(length(unique(allocation[, "job"])), 2L)
  expect_identical(unname(allocation[, "cpus"]), rep("2", 5))
})
