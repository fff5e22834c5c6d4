# Draws a plot description with base graphics or as a ggplot. A
# description is a list:
#   data: data frame of x, y, colour (factor), linetype (factor, NA where the
#         line has no run), facet (factor) and row (factor); one panel per row
#         and facet, rows sharing nothing but x, facets of a row sharing y;
#   colours, linetypes: values of the levels, by name; colour_title and
#         linetype_title: legend titles (NULL: no legend);
#   title, subtitle, xlab, ylab (one per row), ylim (NULL: from the data).

.vlm_plot_engine <- function(engine) {
  engine <- match.arg(engine, c("base", "ggplot2"))
  if (engine == "ggplot2" && !requireNamespace("ggplot2", quietly = TRUE)) {
    stop("engine = \"ggplot2\" needs the ggplot2 package; install it or use ",
         "engine = \"base\"", call. = FALSE)
  }
  engine
}

# The ggplot of a description, or NULL once drawn with base graphics.
.vlm_render <- function(figure, engine) {
  if (engine == "ggplot2") return(.vlm_render_ggplot(figure))
  .vlm_render_base(figure)
  invisible(NULL)
}

.vlm_render_base <- function(figure) {
  d <- figure$data
  rows <- levels(d$row)
  facets <- levels(d$facet)
  panels <- length(rows) * length(facets)
  if (panels > 1L) {
    grid <- if (length(facets) == 1L) {
      c(1L, length(rows))
    } else if (length(rows) == 1L) {
      rev(grDevices::n2mfrow(length(facets)))
    } else {
      c(length(rows), length(facets))
    }
    old <- graphics::par(mfrow = grid, oma = c(0, 0, if (is.null(figure$subtitle)) 2 else 3.5, 0))
    on.exit(graphics::par(old))
  }
  xlim <- if (any(is.finite(d$x))) range(d$x, finite = TRUE) else c(0, 1)
  ylab <- rep_len(figure$ylab, length(rows))
  for (r in seq_along(rows)) {
    in_row <- d$row == rows[r]
    ylim <- figure$ylim
    if (is.null(ylim)) ylim <- range(c(0, d$y[in_row]), finite = TRUE)
    for (f in seq_along(facets)) {
      panel <- d[in_row & d$facet == facets[f], , drop = FALSE]
      main <- if (panels == 1L) figure$title else
        paste(c(if (length(rows) > 1L) rows[r], if (length(facets) > 1L) facets[f]),
              collapse = ": ")
      graphics::plot(NA, xlim = xlim, ylim = ylim, main = main, xlab = figure$xlab,
                     ylab = ylab[r], cex.main = if (panels == 1L) 1.1 else 0.95)
      if (panels == 1L && !is.null(figure$subtitle)) {
        graphics::mtext(figure$subtitle, side = 3L, line = 0.4, cex = 0.8)
      }
      .vlm_base_lines(panel, figure)
      if (r == 1L && f == 1L) .vlm_base_legend(figure, d[in_row, , drop = FALSE], xlim, ylim)
    }
  }
  if (panels > 1L) {
    graphics::mtext(figure$title, side = 3L, outer = TRUE, font = 2L, cex = 1.1,
                    line = if (is.null(figure$subtitle)) 0.5 else 1.8)
    if (!is.null(figure$subtitle)) {
      graphics::mtext(figure$subtitle, side = 3L, outer = TRUE, line = 0.4, cex = 0.85)
    }
  }
}

# One line per colour and line type, in the order of the rows.
.vlm_base_lines <- function(panel, figure) {
  run <- as.character(panel$linetype)
  key <- paste(as.integer(panel$colour), ifelse(is.na(run), "", run))
  for (rows in split(seq_len(nrow(panel)), factor(key, levels = unique(key)))) {
    first <- rows[1]
    lty <- if (is.na(run[first])) "solid" else figure$linetypes[[run[first]]]
    graphics::lines(panel$x[rows], panel$y[rows], lwd = 2,
                    col = figure$colours[[as.character(panel$colour[first])]], lty = lty)
  }
}

# One legend box: the groups under their title, then the runs under theirs,
# in the corner of the panel that the lines leave emptiest.
.vlm_base_legend <- function(figure, data, xlim, ylim) {
  text <- character()
  col <- character()
  lty <- character()
  font <- integer()
  add <- function(title, labels, colours, types) {
    text <<- c(text, title, labels)
    col <<- c(col, NA, colours)
    lty <<- c(lty, "blank", types)
    font <<- c(font, 2L, rep(1L, length(labels)))
  }
  if (!is.null(figure$colour_title)) {
    shown <- .vlm_legend_levels(levels(figure$data$colour))
    add(figure$colour_title, shown, figure$colours[shown], rep("solid", length(shown)))
  }
  if (!is.null(figure$linetype_title)) {
    add(figure$linetype_title, names(figure$linetypes), rep("grey20", length(figure$linetypes)),
        unname(figure$linetypes))
  }
  if (length(text) == 0L) return(invisible())
  graphics::legend(.vlm_legend_corner(data$x, data$y, xlim, ylim), legend = text, col = col,
                   lty = lty, lwd = 2, text.font = font, cex = 0.75, seg.len = 2.5,
                   bg = grDevices::adjustcolor("white", 0.85), box.col = "grey80")
}

# At most ten entries of a long legend (a sequential scale of many groups).
.vlm_legend_levels <- function(levels) {
  if (length(levels) <= 10L) return(levels)
  levels[unique(round(seq(1, length(levels), length.out = 8L)))]
}

.vlm_legend_corner <- function(x, y, xlim, ylim) {
  ok <- is.finite(x) & is.finite(y)
  u <- (x[ok] - xlim[1]) / max(diff(xlim), 1e-9)
  v <- (y[ok] - ylim[1]) / max(diff(ylim), 1e-9)
  counts <- c(topright = sum(u > 0.5 & v > 0.5), topleft = sum(u <= 0.5 & v > 0.5),
              bottomright = sum(u > 0.5 & v <= 0.5), bottomleft = sum(u <= 0.5 & v <= 0.5))
  names(counts)[which.min(counts)]
}

.vlm_render_ggplot <- function(figure) {
  d <- figure$data
  d$line <- paste(as.integer(d$colour), as.integer(d$linetype), as.integer(d$facet),
                  as.integer(d$row))
  aes <- function(...) do.call(ggplot2::aes, lapply(list(...), as.name))
  runs <- !is.na(d$linetype)
  plot <- ggplot2::ggplot(d, aes(x = "x", y = "y", colour = "colour", group = "line"))
  if (any(runs)) {
    plot <- plot + ggplot2::geom_line(aes(linetype = "linetype"), data = d[runs, , drop = FALSE],
                                      na.rm = TRUE) +
      ggplot2::scale_linetype_manual(values = figure$linetypes, name = figure$linetype_title,
                                     guide = if (is.null(figure$linetype_title)) "none" else
                                       "legend")
  }
  if (any(!runs)) {
    plot <- plot + ggplot2::geom_line(data = d[!runs, , drop = FALSE], na.rm = TRUE)
  }
  plot <- plot +
    ggplot2::scale_colour_manual(values = figure$colours, name = figure$colour_title,
                                 guide = if (is.null(figure$colour_title)) "none" else "legend",
                                 breaks = .vlm_legend_levels(levels(d$colour))) +
    ggplot2::labs(title = figure$title, subtitle = figure$subtitle, x = figure$xlab,
                  y = if (nlevels(d$row) == 1L) figure$ylab else NULL)
  if (!is.null(figure$ylim)) plot <- plot + ggplot2::coord_cartesian(ylim = figure$ylim)
  rows <- nlevels(d$row) > 1L
  facets <- nlevels(d$facet) > 1L
  if (rows && facets) {
    plot <- plot + ggplot2::facet_grid(rows = do.call(ggplot2::vars, list(as.name("row"))),
                                       cols = do.call(ggplot2::vars, list(as.name("facet"))),
                                       scales = "free_y")
  } else if (rows) {
    plot <- plot + ggplot2::facet_wrap("row", nrow = 1L, scales = "free_y")
  } else if (facets) {
    plot <- plot + ggplot2::facet_wrap("facet")
  }
  plot
}
