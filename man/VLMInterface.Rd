\name{VLMInterface}
\alias{VLMInterface}
\alias{Rcpp_VLMInterface-class}
\title{The Velmora simulation engine}
\description{
  \code{VLMInterface} is the reference class through which R reaches the
  simulation engine. An object holds the settings of the next run (input
  tables, random-number strategy and seeds, segmentation, output) and a
  record of the last completed run. Create one with \code{new(VLMInterface)}.
}
\section{Methods}{
  \describe{
    \item{\code{get_vlm_core_version()}}{The version of the compiled engine.}
  }
}
\examples{
vlm <- new(VLMInterface)
vlm$get_vlm_core_version()
}
\keyword{classes}
