# How the jobs of a run travel to the plan's workers: one future per job, whose
# expression calls a function of this package's namespace with one argument
# list, written into the expression itself. The list holds the run's settings
# once and the job's persons packed, one integer each.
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

# The values of the jobs, in job order, each handed to `collect(i, value)` as
# soon as its future has resolved (so that the caller assembles one job's
# result while the others run) and replaced by what `collect` returns.
# `waiting()` is called once, when the caller first has to wait for the
# workers: work that can be done before the first value arrives. No more
# futures run at once than the plan has workers: the next is launched as one
# resolves. `shared` is the argument list common to every job; each job adds
# its own element `job`. When a job fails, the others are waited for (their
# output and conditions dropped) and the failure is raised.
.vlm_send_jobs <- function(jobs, shared, summarise, collect = function(i, value) value,
                           waiting = function() NULL) {
  count <- length(jobs)
  futures <- vector("list", count)
  values <- vector("list", count)
  limit <- future::nbrOfWorkers()
  if (!is.finite(limit)) limit <- count
  launched <- 0L
  done <- 0L
  wait <- .vlm_poll_first
  tryCatch({
    while (done < count) {
      while (launched < count && launched - done < limit) {
        launched <- launched + 1L
        futures[[launched]] <- .vlm_launch(c(shared, list(job = jobs[[launched]])), summarise)
      }
      # A look at a future that is not done returns at once (resolved() would
      # otherwise wait up to 10 ms on each, one after another).
      ready <- which(vapply(futures, function(f) {
        !is.null(f) && future::resolved(f, timeout = 0)
      }, logical(1)))
      if (length(ready) == 0L) {
        if (!is.null(waiting)) {
          waiting()
          waiting <- NULL
          next
        }
        # The wait is spent on the earliest job: a cluster or multicore future
        # answers the moment it is done; one that cannot wait so returns at
        # once, and the rest of the wait is slept.
        started <- proc.time()[[3]]
        if (!future::resolved(Find(Negate(is.null), futures), timeout = wait)) {
          left <- wait - (proc.time()[[3]] - started)
          if (left > 0) Sys.sleep(left)
        }
        wait <- min(2 * wait, .vlm_poll_longest)
        next
      }
      wait <- .vlm_poll_first
      for (i in ready) {
        values[i] <- list(collect(i, future::value(futures[[i]])))
        futures[i] <- list(NULL)
        done <- done + 1L
      }
    }
  }, error = function(e) {
    .vlm_drain(Filter(Negate(is.null), futures))
    stop(e)
  })
  values
}

# How long the caller waits between looks at its futures while none has
# resolved: briefly at first, longer as the jobs take their time.
.vlm_poll_first <- 0.0005
.vlm_poll_longest <- 0.005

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

# Runs on a worker: the engine run of one job (R/future_worker.R).
.vlm_chunk_job <- function(args, summarise) .vlm_run_segments(args$job, args, summarise)
