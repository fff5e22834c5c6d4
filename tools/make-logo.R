# Draws the package logo (man/figures/logo.png, shown by the site and its
# pages) and the site's favicons (pkgdown/favicon/) with base graphics:
#   Rscript tools/make-logo.R        (from the repository root)
# A hexagon holding prevalence curves of two runs: base solid, scenario dashed.

draw_logo <- function(file, width, height, name = TRUE) {
  args <- list(file, width = width, height = height, bg = "transparent")
  if (capabilities("cairo")) args$type <- "cairo"
  do.call(grDevices::png, args)
  on.exit(grDevices::dev.off())
  graphics::par(mar = c(0, 0, 0, 0))
  graphics::plot.new()
  graphics::plot.window(xlim = c(-1, 1), ylim = c(-1.16, 1.16), asp = 1)
  angles <- pi / 2 + seq(0, 2 * pi, length.out = 7)[-7]
  scale <- min(width, height) / 240
  graphics::polygon(cos(angles), 1.15 * sin(angles), col = "#f4f7fb", border = "#0072B2",
                    lwd = max(1, 8 * scale))
  age <- seq(0, 1, length.out = 200)
  curve <- function(peak, height) {
    shape <- age^1.5 * exp(-(age / peak)^2)
    height * shape / max(shape)
  }
  x <- -0.72 + 1.44 * age
  graphics::lines(x, -0.45 + 1.1 * curve(0.35, 1), col = "#D55E00", lwd = max(1, 9 * scale))
  graphics::lines(x, -0.45 + 1.1 * curve(0.32, 0.7), col = "#0072B2", lwd = max(1, 7 * scale),
                  lty = "22")
  if (name) {
    graphics::text(0, -0.72, "Velmora", col = "#0072B2", font = 2, cex = 2.1 * scale)
  }
}

draw_logo("man/figures/logo.png", 240, 278)
dir.create("pkgdown/favicon", recursive = TRUE, showWarnings = FALSE)
for (size in c(16, 32)) {
  draw_logo(sprintf("pkgdown/favicon/favicon-%dx%d.png", size, size), size, size, name = FALSE)
}
draw_logo("pkgdown/favicon/apple-touch-icon.png", 180, 180, name = FALSE)
for (size in c(60, 76, 120)) {
  draw_logo(sprintf("pkgdown/favicon/apple-touch-icon-%dx%d.png", size, size), size, size,
            name = FALSE)
}
