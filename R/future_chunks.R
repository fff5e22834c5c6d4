# How the segments of a run on future workers become jobs. Consecutive
# segments are grouped into a few chunks, about one per worker of the plan,
# and a chunk runs its segments in one engine run (the tables read once), as
# that part of the whole run: the engine gives each segment the rows and the
# substreams it has in the whole run, so the cost of a job does not grow with
# the number of segments it holds.

# Chunks per worker of the plan: one keeps the table loads at one per worker.
.vlm_chunks_per_worker <- 1L

# The jobs of a run of n persons in S segments, at most `chunks` of them: each
# its first and last segment (from 1), the rows of each of its segments
# (`counts`), its first row and what `slice(offset, count)` gives for its rows.
# Segments without persons are not sent, except the one segment of a run
# without persons, so that summarise sees its (empty) result.
.vlm_chunk_jobs <- function(n, S, chunks, slice) {
  held <- min(S, n)  # segments that hold persons: the first ones
  spans <- segment_spans(n, S, 1, max(held, 1))
  engine_run <- function(first, last) {
    offset <- spans$offset[first]
    counts <- spans$count[first:last]
    job <- slice(offset, sum(counts))
    job$first <- first
    job$last <- last
    job$counts <- counts
    job$first_row <- offset + 1
    job
  }
  if (held == 0) return(list(engine_run(1, 1)))
  # The chunks split the segments as segments split persons.
  groups <- segment_spans(held, min(chunks, held), 1, min(chunks, held))
  lapply(seq_along(groups$offset), function(i) {
    engine_run(groups$offset[i] + 1, groups$offset[i] + groups$count[i])
  })
}

# How many chunks the plan's workers get: `.vlm_chunks_per_worker` each, or one
# per segment when the plan sets no limit on its workers; and more when a chunk
# would hold more than `largest` of the run's `persons` (a dataset run, whose
# workers hold one chunk's histories at a time).
.vlm_chunk_count <- function(segments, persons = 0, largest = Inf) {
  workers <- future::nbrOfWorkers()
  if (!is.finite(workers)) return(segments)
  max(1, min(segments, max(.vlm_chunks_per_worker * workers, ceiling(persons / largest))))
}
