# The look shared by every plot: one colour per group, one line type per run,
# a fixed colour per smoking status, facets where groups would crowd a panel,
# and titles that name the persons drawn.

.vlm_okabe_ito <- c("#0072B2", "#D55E00", "#009E73", "#CC79A7", "#E69F00", "#56B4E9",
                    "#000000", "#F0E442")
.vlm_status_colours <- c("Never smokers" = "#009E73", "Former smokers" = "#0072B2",
                         "Current smokers" = "#D55E00")
.vlm_column_titles <- c(race = "Race", sex = "Sex", birth_cohort = "Birth cohort",
                        age_group = "Age group")

# Lines one panel holds before groups are split into facets, and the facets
# worth that split.
.vlm_max_lines <- 8L
.vlm_max_facets <- 12L

# Colours of `n` groups in order: the colour-blind safe set, or a sequential
# scale for more groups than it has (birth cohorts, say).
.vlm_group_colours <- function(levels) {
  n <- length(levels)
  colours <- if (n <= length(.vlm_okabe_ito)) {
    .vlm_okabe_ito[seq_len(n)]
  } else {
    grDevices::hcl.colors(n + 1L, "viridis")[seq_len(n)]
  }
  names(colours) <- levels
  colours
}

# Solid for the base run, dashed for the scenario.
.vlm_run_linetypes <- function(runs) {
  types <- c("solid", "22")[seq_along(runs)]
  names(types) <- runs
  types
}

# Legend text of the values of a group column, and facet text that also says
# which column it is.
.vlm_value_labels <- function(column, values) {
  if (column %in% c("race", "sex")) return(.vlm_code_labels(column, values))
  as.character(values)
}

.vlm_facet_labels <- function(column, values) {
  text <- .vlm_value_labels(column, values)
  switch(column, birth_cohort = paste("born", text), age_group = paste("ages", text), text)
}

# How the groups of `x` (its rows, by the group columns) are drawn: colour per
# row (a factor), the colour legend's title, facet per row (a factor). Columns
# with one value split nothing: the subtitle names them. With several varying
# columns, one gives the colours and the others the facets, chosen so that a
# panel holds at most .vlm_max_lines lines (`lines` per group) in at most
# .vlm_max_facets panels; failing that, the column of most values gives the
# colours. `facets = FALSE` keeps every group in one panel, `colours = FALSE`
# gives every group a facet of its own (the colours then tell something else).
.vlm_group_layout <- function(x, lines = 1L, facets = TRUE, colours = TRUE) {
  columns <- .vlm_group_columns(x)
  n <- nrow(x)
  values <- lapply(columns, function(col) sort(unique(x[[col]])))
  names(values) <- columns
  varying <- columns[lengths(values) > 1L]
  one <- factor(rep("all", n), levels = "all")
  if (length(varying) == 0L) {
    return(list(colour = one, colour_title = NULL, facet = one))
  }
  # Levels in the order of the values, the first column varying slowest.
  as_factor <- function(cols, labeller) {
    grid <- expand.grid(lapply(rev(cols), function(col) labeller(col, values[[col]])),
                        stringsAsFactors = FALSE)
    levels <- do.call(paste, c(unname(as.list(grid[rev(seq_along(cols))])), sep = ", "))
    rows <- do.call(paste, c(lapply(cols, function(col) labeller(col, x[[col]])), sep = ", "))
    factor(rows, levels = unique(levels))
  }
  colour_by <- if (colours) varying else character()
  if (colours && facets && length(varying) > 1L) {
    counts <- lengths(values[varying])
    panels <- vapply(varying, function(col) prod(counts[setdiff(varying, col)]), 0)
    fits <- counts * lines <= .vlm_max_lines & panels <= .vlm_max_facets
    colour_by <- if (any(fits)) varying[fits][which.min(panels[fits])] else
      varying[which.max(counts)]
  }
  facet_by <- setdiff(varying, colour_by)
  list(colour = if (length(colour_by)) droplevels(as_factor(colour_by, .vlm_value_labels)) else one,
       colour_title = if (length(colour_by)) paste(.vlm_column_titles[colour_by], collapse = ", "),
       facet = if (length(facet_by)) droplevels(as_factor(facet_by, .vlm_facet_labels)) else one)
}

# The subtitle: who is drawn.
.vlm_plot_subtitle <- function(x) {
  text <- .vlm_population_text(attr(x, "population"))
  if (nzchar(text)) .vlm_capitalised(text)
}
