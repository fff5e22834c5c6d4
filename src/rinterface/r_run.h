// A run of the engine from R: the segments of a plan into a sink, on the
// calling thread or on worker threads. While it runs, the user's interrupt is
// asked for on R's thread and progress goes to the progressor the package's R
// code hands out; afterwards the lowest failed segment's error is raised, and
// an interrupt is raised in R once the run has stopped cleanly.
#ifndef VELMORA_RINTERFACE_R_RUN_H
#define VELMORA_RINTERFACE_R_RUN_H

#include "run/run_segments.h"

void RunFromR(const RunPlan& plan, const RunInputs& inputs, RunSink& sink, int threads);

#endif
