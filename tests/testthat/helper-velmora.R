# Shared helpers for the R tests.

# Folder of a small table set under tests/fixtures.
fixture_folder <- function(name = "tiny") {
  normalizePath(testthat::test_path("..", "fixtures", name), mustWork = TRUE)
}

# A VLMInterface reading its tables from a fixture folder.
fixture_engine <- function(name = "tiny") {
  vlm <- new(VLMInterface)
  vlm$input_data_folder <- fixture_folder(name)
  vlm
}

# Messages of every warning `expr` raises, in order (the warnings are muffled).
collect_warnings <- function(expr) {
  messages <- character()
  withCallingHandlers(expr, warning = function(w) {
    messages <<- c(messages, conditionMessage(w))
    invokeRestart("muffleWarning")
  })
  messages
}

# Messages of every message() note `expr` shows, in order (muffled).
collect_messages <- function(expr) {
  notes <- character()
  withCallingHandlers(expr, message = function(m) {
    notes <<- c(notes, conditionMessage(m))
    invokeRestart("muffleMessage")
  })
  notes
}
