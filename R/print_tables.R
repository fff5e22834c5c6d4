# Printing the package's tables: a header of "#" lines, then the rows, a long
# table cut to its first rows with a line that says how to see the rest.

# Rows shown by default: all of a table of up to 30 rows, else the first 20.
.vlm_rows_shown <- function(n, total) {
  if (is.null(n)) n <- if (total <= 30L) total else 20L
  if (!is.numeric(n) || length(n) != 1L || is.na(n) || n < 0) {
    stop("n must be NULL or one number of rows, 0 or above (Inf for all)", call. = FALSE)
  }
  as.integer(min(n, total))
}

# Prints `header`, the first `n` rows of `x` (all columns, as a data frame
# prints them) and `footer`.
.vlm_print_table <- function(x, header, n = NULL, footer = character(), ...) {
  shown <- .vlm_rows_shown(n, nrow(x))
  .vlm_cat_comments(header)
  if (shown > 0L) {
    print(as.data.frame(x)[seq_len(shown), , drop = FALSE], ...)
  }
  .vlm_cat_comments(c(.vlm_more_rows(nrow(x) - shown), footer))
  invisible(x)
}

.vlm_more_rows <- function(hidden) {
  if (hidden <= 0L) return(character())
  paste0("... ", format(hidden, big.mark = ","), if (hidden == 1L) " more row" else
    " more rows", ": print(x, n = Inf) shows all")
}

# Lines of a table whose columns sit under spanning labels: `columns` names the
# columns of `x`, `spans` gives each column's upper label ("" for none) and
# `labels` its own label. Runs of equal upper labels share one.
.vlm_spanned_lines <- function(x, columns, spans, labels) {
  cells <- lapply(columns, function(col) .vlm_format_cells(x[[col]]))
  widths <- pmax(nchar(labels), vapply(cells, function(v) max(c(0L, nchar(v))), 0L))
  starts <- c(TRUE, spans[-1] != spans[-length(spans)])
  run <- cumsum(starts)
  # A span wider than its columns widens its last column.
  for (r in unique(run)) {
    members <- which(run == r)
    need <- nchar(spans[members[1]]) - (sum(widths[members]) + length(members) - 1L)
    if (need > 0L) widths[max(members)] <- widths[max(members)] + need
  }
  pad <- function(text, width) formatC(text, width = width)
  top <- vapply(unique(run), function(r) {
    members <- which(run == r)
    formatC(spans[members[1]], width = -(sum(widths[members]) + length(members) - 1L))
  }, "")
  body <- vapply(seq_len(nrow(x)), function(i) {
    paste(mapply(function(v, w) pad(v[i], w), cells, widths), collapse = " ")
  }, "")
  head <- paste(mapply(pad, labels, widths), collapse = " ")
  c(if (any(nzchar(spans))) sub(" +$", "", paste(top, collapse = " ")), head, body)
}

.vlm_format_cells <- function(v) {
  if (is.factor(v)) v <- as.character(v)
  text <- if (is.double(v)) format(v, digits = 4L) else format(v)
  text[is.na(v)] <- "NA"
  trimws(text)
}

# Comment lines, each wrapped to the console width.
.vlm_cat_comments <- function(lines) {
  if (length(lines) == 0L) return(invisible())
  wrapped <- unlist(lapply(lines, strwrap, width = max(40L, getOption("width") - 2L),
                           exdent = 2L))
  cat(paste("#", wrapped), sep = "\n")
}
