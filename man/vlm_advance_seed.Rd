\name{vlm_advance_seed}
\alias{vlm_advance_seed}
\title{The RngStream seed moved on by whole segment steps}
\description{
  The seed from which a fresh RngStream strategy draws exactly what a
  strategy from \code{seed} draws after \code{calls} of the engine's substream
  step: \code{seed} moved on by four times \code{calls} MRG32k3a
  substreams (one for each of the four named streams).
}
\usage{
vlm_advance_seed(seed, calls)
}
\arguments{
  \item{seed}{Six whole numbers from 0 to 4294967295, as in
    \code{vlm$rngstream_seed}.}
  \item{calls}{The number of substream steps, a whole number from 0 to below
    \eqn{2^{61}}{2^61}.}
}
\details{
  Segment k of a population run with offset o and c rows draws from the run's
  streams moved on by \code{s = o \%/\% c} steps; a fresh object with
  \code{rngstream_seed = vlm_advance_seed(seed, s)} and one segment therefore
  simulates exactly that segment's persons. This is how
  \code{\link{vlm_run_future}} places its segments. The jump is computed by
  repeated squaring of the jump matrix in exact integer arithmetic, so its
  cost grows with the logarithm of \code{calls}; the values are reduced
  modulo the generator's moduli. One substream of the result agrees with
  \code{parallel::nextRNGSubStream()}.
}
\value{A numeric vector of six seed values.}
\seealso{\code{\link{vlm_run_future}}}
\examples{
vlm_advance_seed(rep(12345, 6), 1)

# Four of R's substream steps give the same seed.
seed <- c(10407L, rep(12345L, 6))
for (i in 1:4) seed <- parallel::nextRNGSubStream(seed)
seed[-1] \%\% 2^32
}
