#!/bin/sh
# Installs the Debian packages that the build, the tests and `make run` need,
# and the few R packages Debian does not carry, when any is missing.
# Idempotent: does nothing when everything is present.
set -eu

# clang-14 with its sanitizer and libFuzzer runtimes (libclang-rt-14-dev) and the
# symbolizer of llvm-14 build and run the sanitizer tests and the fuzz targets.
PACKAGES="g++ make cmake pkg-config libgtest-dev libgmock-dev libbenchmark-dev \
clang-14 libclang-rt-14-dev llvm-14 \
r-base-dev r-cran-rcpp r-cran-testthat r-cran-survival r-cran-codetools r-cran-knitr r-cran-markdown \
r-cran-future r-cran-future.apply r-cran-parallelly r-cran-progressr r-cran-future.batchtools r-cran-batchtools \
r-cran-jsonlite \
qpdf zip unzip clang-format r-cran-lintr \
r-cran-ggplot2 r-cran-tibble r-cran-data.table r-cran-pkgdown chromium"

# The site check (tools/site-check) runs on node; a machine without it gets Debian's.
if ! command -v node >/dev/null 2>&1; then
    PACKAGES="$PACKAGES nodejs npm"
fi

missing=""
for pkg in $PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $pkg"
    fi
done

if [ -n "$missing" ]; then
    echo "install-deps: installing$missing"
    if [ "$(id -u)" -eq 0 ]; then
        SUDO=""
    elif command -v sudo >/dev/null 2>&1; then
        SUDO="sudo"
    else
        echo "install-deps: missing packages:$missing (run as root to install them)" >&2
        exit 1
    fi
    export DEBIAN_FRONTEND=noninteractive
    # Several builds on one machine may install at once: wait for the package lock.
    APT_LOCK="-o DPkg::Lock::Timeout=900"
    # shellcheck disable=SC2086
    $SUDO apt-get $APT_LOCK update -qq
    # shellcheck disable=SC2086
    $SUDO apt-get $APT_LOCK install -y -qq --no-install-recommends $missing
fi

# R packages Debian does not carry, from CRAN (the repository of R's site profile,
# which Debian's R sets), each with the lowest version that works: name=version.
CRAN_PACKAGES="nanoparquet=0.5.0"
# One R installs into the site library at a time (the lock of another build
# waits here), and a package already there at its version is left alone.
flock -w 900 /tmp/velmora-install-deps.lock Rscript --no-init-file -e '
wanted <- strsplit(strsplit(commandArgs(TRUE), " ")[[1]], "=")
old <- function(p) {
  !requireNamespace(p[1], quietly = TRUE) || utils::packageVersion(p[1]) < p[2]
}
missing <- Filter(old, wanted)
if (length(missing) > 0L) {
  names <- vapply(missing, `[`, "", 1)
  message("install-deps: installing from CRAN: ", paste(names, collapse = " "))
  if (file.access(.libPaths()[1], 2) != 0) {
    stop("cannot write to ", .libPaths()[1], ": run as root to install ", paste(names, collapse = " "))
  }
  utils::install.packages(names, lib = .libPaths()[1], quiet = TRUE)
  still <- Filter(old, missing)
  if (length(still) > 0L) stop("could not install ", paste(vapply(still, `[`, "", 1), collapse = " "))
}' "$CRAN_PACKAGES"
