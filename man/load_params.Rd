\name{load_params}
\alias{load_params}
\title{Use parameter tables from zip bundles}
\description{
  Points an engine object at smoking and/or mortality tables shipped as zip
  files (local paths or URLs), unpacked once into the per-user cache, and
  records where they came from.
}
\usage{
load_params(vlm, smok = NULL, mort = NULL, mort_type = c("acm", "ocm"),
            refresh = FALSE)
}
\arguments{
  \item{vlm}{A \code{\link{VLMInterface}} object; it is changed in place.}
  \item{smok}{Path or URL of a zip file holding \file{smok/initiation.csv},
    \file{smok/cessation.csv} and \file{smok/cpd.csv}, or \code{NULL} to keep
    the smoking tables the object uses now.}
  \item{mort}{Path or URL of a zip file holding \file{mort/acm.csv} (or
    \file{mort/ocm.csv} with \code{mort_type = "ocm"}), or \code{NULL} to keep
    the mortality table. The same zip may be given as \code{smok} and
    \code{mort}.}
  \item{mort_type}{\code{"acm"} (all-cause mortality, the default) or
    \code{"ocm"} (other-cause mortality): which mortality file the bundle
    provides.}
  \item{refresh}{\code{TRUE} downloads URLs again and unpacks bundles again even
    when the cache has them.}
}
\details{
  The tables may sit at the top of the zip file or under one folder (as when a
  folder is zipped). A URL (any \code{scheme://} address, e.g.
  \code{https://} or \code{file://}) is fetched with
  \code{\link[utils]{download.file}}.

  \strong{Cache.} Each bundle is unpacked into
  \code{file.path(vlm_params_cache_dir(), <md5>)}, where \code{<md5>} is the
  \code{\link[tools]{md5sum}} of the zip file, so a bundle is unpacked once
  whatever its name or origin. A URL already fetched is recorded in the
  \file{urls} folder of the cache and is not downloaded again. With
  \code{refresh = TRUE} both steps are repeated. The MD5 sum of every file
  extracted is recorded in the folder (\file{.velmora-files}); a folder is
  reused only while each of those files is still a regular file (no link)
  with its sum, and is otherwise extracted (or downloaded) again, with a
  message saying why. Extracting again replaces only the files that differ,
  each renamed over the old one, so that another R session reading the folder
  meanwhile keeps working; files beyond the bundle's are deleted.

  \strong{Safety.} A bundle is data only. Before anything is written, the zip
  listing is checked: an entry with an absolute path, a drive letter or colon,
  or a \code{..} component (with \code{/} or \code{\\} as separator) makes the
  whole bundle refused, with an error naming the entry. The bundle is then
  unpacked by R's internal extractor, which writes stored links as plain
  files, into a temporary folder of the cache that is renamed into place only
  when complete. A bundle missing one of the expected files is refused with an
  error naming the file, also before anything is written. A local bundle that
  is not a regular file (a device or a pipe) is refused before it is read.

  \strong{Paths.} The engine reads each table as
  \code{input_data_folder + "/" + file name}. \code{load_params} sets
  \code{input_data_folder} to the deepest folder common to the four tables and
  each file name to the table's path relative to it. Tables from one bundle
  give the bundle's folder and the usual names (\file{smok/initiation.csv},
  ...); a smoking and a mortality bundle in different cache folders give the
  cache folder and names such as \file{<md5>/smok/initiation.csv}; a table kept
  from elsewhere (when only one kind is loaded) may give a folder as high as
  the file system root. The paths are absolute, so
  \code{getConfig()} lists reproduce the layout.

  \strong{Provenance.} \code{smok_params_source} and \code{mort_params_source}
  receive the URL as given or the normalised local path of the zip file;
  \code{mort_params_type} receives \code{mort_type}. They are exported by
  \code{getConfig()} and \code{getReproConfig()}. Loading only one kind leaves
  the other kind's provenance as it was.

  A refused or unreadable bundle leaves \code{vlm} unchanged.
}
\value{\code{vlm}, invisibly.}
\seealso{\code{\link{vlm_params_cache_dir}}, \code{\link{vlm_clear_params_cache}},
  \code{\link{VLMInterface}}.}
\examples{
# Bundle the package's default tables and load them through a private cache.
old <- Sys.getenv("R_USER_CACHE_DIR", unset = NA)
Sys.setenv(R_USER_CACHE_DIR = tempfile("cache-"))
vlm <- new(VLMInterface)
tables <- vlm$input_data_folder
files <- c("smok/initiation.csv", "smok/cessation.csv", "smok/cpd.csv", "mort/acm.csv")
if (nzchar(Sys.which("zip")) && all(file.exists(file.path(tables, files)))) {
  bundle <- tempfile(fileext = ".zip")
  owd <- setwd(tables)
  utils::zip(bundle, files, flags = "-q")
  setwd(owd)

  load_params(vlm, smok = bundle, mort = bundle)
  print(vlm$input_data_folder)
  print(vlm$getConfig()[c("smok_params_source", "mort_params_source", "mort_params_type")])
}
vlm_clear_params_cache()
if (is.na(old)) Sys.unsetenv("R_USER_CACHE_DIR") else Sys.setenv(R_USER_CACHE_DIR = old)
}
