# The per-user cache that holds extracted parameter bundles. The engine's
# read-only property params_cache_dir names the same folder (as R_user_dir
# gives it, so relative when R_USER_CACHE_DIR is).

vlm_params_cache_dir <- function() {
  .vlm_absolute_dir(tools::R_user_dir("Velmora", which = "cache"))
}

vlm_clear_params_cache <- function() {
  cache <- vlm_params_cache_dir()
  if (dir.exists(cache) && unlink(cache, recursive = TRUE) != 0) {
    stop("Could not delete the parameter cache folder ", cache, call. = FALSE)
  }
  invisible(cache)
}
