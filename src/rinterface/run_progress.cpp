#include "rinterface/run_progress.h"

#include <algorithm>

namespace {

constexpr std::int64_t kLargestStep = 65536;
constexpr std::int64_t kStepsPerRun = 100;

}  // namespace

// Both calls go through Rcpp, which evaluates them under unwind protection: an
// interrupt, or an error of a progress handler, unwinds the run's C++ frames
// (simulator, strategy, tables) before it reaches R.
RunProgress::RunProgress(std::int64_t persons) {
    const Rcpp::Function start = Rcpp::Environment::namespace_env("Velmora")[".vlm_run_progress"];
    progressor_ = start(static_cast<double>(persons));
    step_ = std::clamp<std::int64_t>(persons / kStepsPerRun, 1, kLargestStep);
}

void RunProgress::Report() {
    const Rcpp::Function progressor(progressor_);
    progressor(Rcpp::Named("amount") = static_cast<double>(pending_));
    pending_ = 0;
}
