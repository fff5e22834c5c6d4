/*
 * Runs a plan's segments with R's progress reports and interrupt check attached.
 */
#include "rinterface/r_run.h"

#include <Rcpp.h>

#include "platform/interrupt.h"
#include "rinterface/r_interrupt.h"
#include "rinterface/run_progress.h"

void RunFromR(const RunPlan& plan, const RunInputs& inputs, RunSink& sink, int threads) {
    RunProgress progress(plan.PartPersons());
    std::int64_t reported = 0;
    RunOptions options;
    options.threads = threads;
    options.progress = [&](std::int64_t done) {
        // The callback gets a running total but Add takes increments: totals 100 and 250 add 100
        // and 150.
        progress.Add(done - reported);
        reported = done;
    };
    bool interrupted;
    {
        platform::ClearInterrupt();
        ScopedRInterruptProbe probe;
        interrupted = RaiseFailures(RunSegments(plan, inputs, sink, options));
    }
    // Thrown only after the block above has removed the probe.
    if (interrupted) throw Rcpp::internal::InterruptedException();
    progress.Finish();
}
