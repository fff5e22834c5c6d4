\name{vlm_plot_overview}
\alias{vlm_plot_overview}
\title{A two-panel picture of a run}
\description{
  Draws smoking prevalence by age (by sex and birth cohort) next to survival
  by smoking status, on the current device or into a PNG file.
}
\usage{
vlm_plot_overview(results, file = NULL, from_age = 40L, race = NULL,
                  sex = NULL, birth_cohort = NULL, width = 1200, height = 550)
}
\arguments{
  \item{results}{Result data frame of a run, or a run bundle (see
    \link{vlm-results}).}
  \item{file}{Path of a PNG file to write (with the cairo device when R has
    it, so it works without a display); \code{NULL} draws on the current
    device.}
  \item{from_age}{Starting age of the survival panel
    (\code{\link{vlm_survival}}).}
  \item{race, sex, birth_cohort}{Values of columns the run left out.}
  \item{width, height}{Size of the PNG file in pixels.}
}
\value{
  Invisibly, a list of the two summaries drawn: \code{prevalence}
  (\code{\link{vlm_prevalence}} by sex and birth cohort) and \code{survival}
  (\code{\link{vlm_survival}} of all persons).
}
\examples{
results <- data.frame(
  sex = rep(0:1, each = 3),
  smoking_initiation_age = c(15L, 20L, -999L, 18L, -999L, 17L),
  smoking_cessation_age = c(30L, -999L, -999L, 25L, -999L, -999L),
  age_at_death = c(60L, 50L, -999L, 70L, 85L, 66L)
)
vlm_plot_overview(results, birth_cohort = 1950, from_age = 20)
png_file <- tempfile(fileext = ".png")
vlm_plot_overview(results, file = png_file, birth_cohort = 1950, from_age = 20)
file.exists(png_file)
}
