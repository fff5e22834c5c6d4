# How the jobs of a run travel to the plan's workers: one future per job, whose
# expression calls a function of this package's namespace with one argument
# list, written into the expression itself. The list holds the run's settings
# once and the job's persons as integer vectors.
#
# Why in the expression and not as globals: a cluster future sends each global
# in a call of its own and waits for the answer, and on a socket with Nagle's
# algorithm (R's default, unless options(socketOptions = "no-delay") was set
# before plan()) each such call of a few kilobytes waits some 40 ms for the
# worker's delayed acknowledgement: one future after another. The expression
# travels in the message that launches the future, which the caller does not
# wait on, so the launches follow each other at once and the workers' waits
# overlap. Only `summarise` travels as a global, so that the variables of the
# caller's session it refers to are found and sent along.

# The values of the jobs, in job order. `shared` is the argument list common
# to every job; each job adds its own element `job`. When a job fails, the
# others are waited for (their output and conditions dropped) and the
# failure is raised.
.vlm_send_jobs <- function(jobs, shared, summarise) {
  futures <- vector("list", length(jobs))
  pending <- function() Filter(Negate(is.null), futures)
  values <- vector("list", length(jobs))
  tryCatch({
    for (i in seq_along(jobs)) futures[[i]] <- .vlm_launch(c(shared, list(job = jobs[[i]])),
                                                           summarise)
    for (i in seq_along(futures)) {
      values[i] <- list(future::value(futures[[i]]))
      futures[i] <- list(NULL)
    }
  }, error = function(e) {
    .vlm_drain(pending())
    stop(e)
  })
  values
}

# One future: `.vlm_chunk_job(args, summarise)` on a worker.
.vlm_launch <- function(args, summarise) {
  fun <- call(":::", as.name("Velmora"), as.name(".vlm_chunk_job"))
  if (is.null(summarise)) {
    return(future::future(as.call(list(fun, args, NULL)), substitute = FALSE, globals = FALSE,
                          packages = "Velmora", seed = FALSE))
  }
  where <- new.env(parent = globalenv())
  where$summarise <- summarise
  future::future(as.call(list(fun, args, as.name("summarise"))), substitute = FALSE,
                 envir = where, globals = TRUE, packages = "Velmora", seed = FALSE)
}

.vlm_drain <- function(futures) {
  for (f in futures) {
    try(future::value(f, stdout = FALSE, signal = FALSE), silent = TRUE)
  }
}

# Runs on a worker: the engine run of one job. Returns the values of its
# segments and the dataset part it wrote.
.vlm_chunk_job <- function(args, summarise) .vlm_run_segments(args$job, args, summarise)
