\name{vlm_parse_cpd}
\alias{vlm_parse_cpd}
\title{Read the cigarettes-per-day texts}
\description{
  Turns the texts of a result's \code{cigarettes_per_day} column into one row
  per person and age.
}
\usage{
vlm_parse_cpd(cpd, initiation_age = NULL, format = c("auto", "sparse", "legacy"))
}
\arguments{
  \item{cpd}{A character vector of texts, or run results (a result data frame
    or a bundle), whose \code{cigarettes_per_day} and
    \code{smoking_initiation_age} columns are then used.}
  \item{initiation_age}{For the \code{"sparse"} encoding, the initiation age
    of each text (or one for all): its first value is at that age.}
  \item{format}{\code{"sparse"} (\code{"10, 10, 15"}), \code{"legacy"}
    (\code{"17 (10), 18 (10), 19 (15)"}) or \code{"auto"}: legacy when any
    text holds a parenthesis.}
}
\details{
  Entries are separated by a comma and a space. An empty text (a
  never-smoker) or \code{NA} gives no rows. A text that does not fit the
  encoding is an error naming it and its row. The values are exactly the
  engine's, including those at the age of quitting and after death (see
  \link{vlm-results}); \code{\link{vlm_cpd_by_age}} keeps only current
  smokers.
}
\value{
  A data frame with \code{person} (index of the text), \code{age} and
  \code{cpd} (numeric).
}
\examples{
vlm_parse_cpd(c("10, 10, 15", ""), initiation_age = c(17, -999))
vlm_parse_cpd("17 (10), 18 (10), 19 (15)")
}
