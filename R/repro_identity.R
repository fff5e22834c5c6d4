# Identity of the package build, stored in reproducibility configuration lists so
# that a saved run names the exact software that produced it.
.vlm_package_repro_identity <- function(core_version, minimal = TRUE) {
  identity <- list(
    package = "Velmora",
    package_version = as.character(getNamespaceVersion("Velmora")),
    core_version = as.character(core_version),
    r_version = R.version$version.string,
    platform = R.version$platform
  )
  if (isTRUE(minimal)) {
    return(identity)
  }
  c(identity, list(
    rcpp_version = as.character(utils::packageVersion("Rcpp")),
    os = unname(Sys.info()[["sysname"]]),
    os_release = unname(Sys.info()[["release"]]),
    package_source = system.file(package = "Velmora")
  ))
}
