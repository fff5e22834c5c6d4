# Pins the results of a large population run on the default tables: a checksum
# of the whole data frame (names, column types and every value) for each
# cigarettes-per-day format, in one segment and in several. A change in any
# draw, in the order of draws or in how results become columns and texts
# changes the checksum; the pinned values were taken from the first version.

# MD5 of the data frame written as text, one line per row after a header of
# column names and types.
frame_checksum <- function(df) {
  file <- tempfile("checksum-")
  on.exit(unlink(file))
  header <- paste(names(df), vapply(df, typeof, ""), sep = ":", collapse = ";")
  rows <- do.call(paste, c(unname(as.list(df)), sep = ";"))
  writeLines(c(header, rows), file, useBytes = TRUE)
  unname(tools::md5sum(file))
}

# Both sexes in cohorts across the tables' birth years, in mixed order.
pinned_persons <- function() {
  cohorts <- c(1890L, 1910L, 1935L, 1950L, 1965L, 1980L, 2000L, 2030L, 2090L)
  n <- 12000L
  data.frame(race = 0L, sex = rep(0:1, length.out = n),
             birth_cohort = rep(cohorts, each = 3L, length.out = n))
}

test_that("population runs on the default tables keep their results", {
  expected <- list(
    none = c(one = "71e9460d19fa2143514576820256eca5",
             three = "41b2e3229fa717d3823ef233b451acac"),
    sparse = c(one = "50e65cd2ed6415f027b28db79f0d3702",
               three = "3bc1365580bdc5a90f20995e150f219a"),
    legacy = c(one = "d14bf11627310c1eb1d12e39c579c8b1",
               three = "dc7fef199d52d95b2fca7aacd7f56173")
  )
  df <- pinned_persons()
  for (format in names(expected)) {
    for (segments in names(expected[[format]])) {
      vlm <- new(VLMInterface)
      vlm$num_threads <- 1L
      vlm$number_of_segments <- if (segments == "one") 1L else 3L
      vlm$cpd_format <- format
      result <- vlm$runSimFromDataFrame(df)
      expect_identical(nrow(result), nrow(df))
      expect_identical(frame_checksum(result), expected[[format]][[segments]],
                       label = paste(format, segments))
    }
  }
})
