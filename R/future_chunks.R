# How the segments of a run on future workers become jobs. Consecutive
# segments are grouped into a few chunks, about one per worker of the plan,
# and a chunk runs its segments in one engine run (the tables read once), so
# the cost of a job does not grow with the number of segments it holds.
#
# A run of m segments of c rows each, on a fresh engine whose seed is the
# run's seed moved on t calls, gives its j-th segment (from 0) the rows
# j*c + 1 to (j + 1)*c and t + j calls, since (j*c) %/% c = j. Segment k of
# the whole run starts at row o_k + 1 and moves on o_k %/% c calls; for
# consecutive segments of one size c, o_(a+j) = o_a + j*c, so t = o_a %/% c
# gives each of them its own calls. Segments of the two sizes of a run
# (rows one more while k < n %% S) do not line up that way, so a chunk that
# holds both runs them as two engine runs.

# Chunks per worker of the plan: one keeps the table loads at one per worker.
.vlm_chunks_per_worker <- 1L

# The jobs of a run of n persons in S segments, at most `chunks` of them: each
# a list of engine runs, each run a list of its first and last segment (from
# 1), the rows of each of its segments (`size`), its first row, its seed (NULL
# for the run's own) and what `slice(offset, count)` gives for its rows. Segments
# without persons are not sent, except the one segment of a run without
# persons, so that summarise sees its (empty) result.
.vlm_chunk_jobs <- function(vlm, n, S, chunks, slice) {
  per <- n %/% S
  rest <- n %% S
  held <- min(S, n)  # segments that hold persons: the first ones
  rngstream <- vlm$rng_strategy == "RngStream"
  seed <- vlm$get_current_seeds()
  engine_run <- function(first, last) {
    size <- if (first <= rest) per + 1 else per
    offset <- (first - 1) * per + min(first - 1, rest)
    calls <- if (size > 0) offset %/% size else 0
    run <- slice(offset, (last - first + 1) * size)
    run$first <- first
    run$last <- last
    run$size <- size
    run$first_row <- offset + 1
    run$seed <- if (rngstream && calls > 0) vlm_advance_seed(seed, calls) else NULL
    run
  }
  if (held == 0) return(list(list(engine_run(1, 1))))
  bounds <- .vlm_even_split(held, min(chunks, held))
  lapply(seq_len(nrow(bounds)), function(i) {
    first <- bounds$first[i]
    last <- bounds$last[i]
    if (first <= rest && last > rest) {
      list(engine_run(first, rest), engine_run(rest + 1, last))
    } else {
      list(engine_run(first, last))
    }
  })
}

# Items 1 to `items` in `groups` consecutive groups, the first (items mod
# groups) of them one item longer: the first and last item of each.
.vlm_even_split <- function(items, groups) {
  lengths <- rep(c(items %/% groups + 1, items %/% groups), c(items %% groups,
                                                              groups - items %% groups))
  last <- cumsum(lengths)
  data.frame(first = last - lengths + 1, last = last)
}

# How many chunks the plan's workers get: `.vlm_chunks_per_worker` each, or one
# per segment when the plan sets no limit on its workers.
.vlm_chunk_count <- function(segments) {
  workers <- future::nbrOfWorkers()
  if (!is.finite(workers)) return(segments)
  max(1, min(segments, .vlm_chunks_per_worker * workers))
}
