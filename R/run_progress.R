# Progress of the engine's own population runs. The engine asks for a
# progressor when a run starts and reports the persons done to it, every
# 65536 persons and between segments, from R's main thread.

# A progressor of `persons` steps when the user asked for progress (progressr's
# global handlers, or inside with_progress()), else NULL: the run then never
# calls back. Runs inside .vlm_without_engine_progress() stay silent.
.vlm_run_progress <- function(persons) {
  if (persons <= 0) return(NULL)
  callers <- lapply(seq_len(sys.nframe()), sys.function)
  inside <- function(f) any(vapply(callers, identical, logical(1), f))
  # Asking progressr about its global handler takes a millisecond; an empty
  # list of global handlers answers for it.
  asked <- inside(progressr::with_progress) ||
    (length(globalCallingHandlers()) > 0L && isTRUE(progressr::handlers(global = NA)))
  if (asked && !inside(.vlm_without_engine_progress)) {
    progressr::progressor(steps = persons, on_exit = FALSE)
  }
}

# Evaluates `expr` with the engine's progress silenced: a segment of
# vlm_run_future() is one step of that call's own progressor, and the checks
# before dispatch are no run of their own.
.vlm_without_engine_progress <- function(expr) expr
