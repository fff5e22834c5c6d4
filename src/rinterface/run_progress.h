// Progress of a population run for R's progressr package: the persons done,
// reported on R's main thread to a progressor that the package's R code hands
// out at the start of the run when the user asked for progress. When nobody
// asked, the run calls into R once, at its start, and never again.
#ifndef VELMORA_RINTERFACE_RUN_PROGRESS_H
#define VELMORA_RINTERFACE_RUN_PROGRESS_H

#include <Rcpp.h>

#include <cstdint>

class RunProgress {
  public:
    // Asks the package's R code for a progressor of `persons` steps.
    explicit RunProgress(std::int64_t persons);
    RunProgress(const RunProgress&) = delete;
    RunProgress& operator=(const RunProgress&) = delete;

    // `done` more persons are simulated; they are reported once a hundredth of
    // the run (at most 65536 persons) has piled up.
    void Add(std::int64_t done) {
        if (progressor_.isNULL()) return;
        pending_ += done;
        if (pending_ >= step_) Report();
    }
    // Reports whatever is still pending: the run has ended.
    void Finish() {
        if (!progressor_.isNULL() && pending_ > 0) Report();
    }

  private:
    void Report();

    Rcpp::RObject progressor_;
    std::int64_t step_ = 1;
    std::int64_t pending_ = 0;
};

#endif
