# Progress of the engine's own population runs. The engine asks for a
# progressor when a run starts and reports the persons done to it, every
# 65536 persons and between segments, from R's main thread.

# A progressor of `persons` steps when the user asked for progress (progressr's
# global handlers, or inside with_progress()), else NULL: the run then never
# calls back. Runs inside .vlm_without_engine_progress() stay silent; a run
# inside .vlm_with_segment_ticks() reports to its `tick` function.
.vlm_run_progress <- function(persons) {
  if (persons <= 0) return(NULL)
  callers <- lapply(seq_len(sys.nframe()), sys.function)
  inside <- function(f) which(vapply(callers, identical, logical(1), f))
  ticks <- inside(.vlm_with_segment_ticks)
  if (length(ticks) > 0L) return(get("tick", envir = sys.frame(max(ticks))))
  # Neither with_progress() nor progressr's global handler can be in place
  # without progressr loaded; loading it would only cost the run its time.
  if (!isNamespaceLoaded("progressr")) return(NULL)
  # Asking progressr about its global handler takes a millisecond; an empty
  # list of global handlers answers for it.
  asked <- length(inside(progressr::with_progress)) > 0L ||
    (length(globalCallingHandlers()) > 0L && isTRUE(progressr::handlers(global = NA)))
  if (asked && length(inside(.vlm_without_engine_progress)) == 0L) {
    progressr::progressor(steps = persons, on_exit = FALSE)
  }
}

# Evaluates `expr` with the engine's progress silenced: the checks before
# dispatch of vlm_run_future() are no run of their own.
.vlm_without_engine_progress <- function(expr) expr

# Evaluates `expr`, an engine run whose persons done go to `tick` (a function
# of the amount): the run of a chunk of vlm_run_future() segments, whose
# progress counts segments.
.vlm_with_segment_ticks <- function(tick, expr) expr
