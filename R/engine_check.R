# The one check at the door of every function that takes an engine object. An
# engine's native half lives only in the R process that made it: saveRDS() and
# readRDS(), a saved workspace or a copy sent to another R process keep the R
# half alone, with a null pointer that any call into the engine would fail on
# with an obscure error (or worse).

.vlm_check_engine <- function(vlm, name = "vlm") {
  if (!inherits(vlm, "Rcpp_VLMInterface")) {
    stop(name, " must be a VLMInterface object (new(VLMInterface))", call. = FALSE)
  }
  if (!.vlm_engine_alive(vlm)) {
    stop(name, " is an engine object that was saved and restored (saveRDS() and readRDS(), ",
         "a saved workspace, or a copy sent to another R process): its native engine does ",
         "not survive that. ", .vlm_live_engine_advice, call. = FALSE)
  }
  invisible(vlm)
}

.vlm_live_engine_advice <- paste(
  "Make a new one with new(VLMInterface) or vlm_engine(), or new(VLMInterface, config) from",
  "a list saved with vlm_config(); vlm_reproduce() reruns a run saved with vlm_run_record()."
)

# An engine object is alive while its pointer to the native engine is not null.
.vlm_engine_alive <- function(vlm) {
  pointer <- tryCatch(get(".pointer", envir = as.environment(vlm), inherits = FALSE),
                      error = function(e) NULL)
  typeof(pointer) == "externalptr" && !identical(pointer, methods::new("externalptr"))
}
