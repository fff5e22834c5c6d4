\name{vlm_params_cache_dir}
\alias{vlm_params_cache_dir}
\alias{vlm_clear_params_cache}
\title{The cache of parameter bundles}
\description{
  \code{vlm_params_cache_dir()} names the per-user folder where
  \code{\link{load_params}} unpacks parameter bundles;
  \code{vlm_clear_params_cache()} deletes it with everything in it.
}
\usage{
vlm_params_cache_dir()
vlm_clear_params_cache()
}
\details{
  The folder is \code{tools::R_user_dir("Velmora", "cache")}, the value of
  every engine object's read-only property \code{params_cache_dir}. It follows
  \code{\link[tools]{R_user_dir}}'s rules, so the environment variables
  \env{R_USER_CACHE_DIR} and \env{XDG_CACHE_HOME} move it. A relative
  folder is returned in absolute form, taken from R's working folder at the
  call (the property gives it as \code{R_user_dir} does).

  After the cache is cleared, engine objects still pointing at tables in it
  fail at their next run with a missing-file error; call
  \code{\link{load_params}} again to restore them.
}
\value{The folder's path (invisibly for \code{vlm_clear_params_cache}).}
\seealso{\code{\link{load_params}}.}
\examples{
vlm_params_cache_dir()
identical(new(VLMInterface)$params_cache_dir, vlm_params_cache_dir())

# Clearing a private cache folder.
old <- Sys.getenv("R_USER_CACHE_DIR", unset = NA)
Sys.setenv(R_USER_CACHE_DIR = tempfile("cache-"))
vlm_clear_params_cache()
if (is.na(old)) Sys.unsetenv("R_USER_CACHE_DIR") else Sys.setenv(R_USER_CACHE_DIR = old)
}
