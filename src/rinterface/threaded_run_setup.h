// What the module functions that run segments on worker threads share before
// their run: the plan of the segments run here, and the tables loaded once with
// the persons checked against them (the notes the loading made kept for R).
#ifndef VELMORA_RINTERFACE_THREADED_RUN_SETUP_H
#define VELMORA_RINTERFACE_THREADED_RUN_SETUP_H

#include <Rcpp.h>

#include <cstdint>
#include <string>

#include "engine/shared_tables.h"
#include "rinterface/person_columns.h"
#include "rinterface/vlm_interface.h"
#include "run/run_plan.h"

// A count R gave as a double: NA for "not given", else a whole number from
// `lowest` to 2^53 (stops otherwise).
bool Given(double value);
std::int64_t WholeCount(double value, double lowest, const char* name);

// The plan of the run whose segments first .. first + count - 1 (from 1) are
// run here, on the `given` persons of those segments; NA for segments gives
// PersonBoundSegmentCount, NA for the others the whole run of the persons.
// Stops when the segments do not hold those persons, or the engine's
// strategy cannot have them.
RunPlan ThreadedRunPlan(const VLMInterface& vlm, std::int64_t given, double segments, double first,
                        double count, double total);

// The checks every such run makes before anything else (threads, the engine's
// immediate-cessation year, the person frame), then the plan of
// ThreadedRunPlan for the frame's persons.
RunPlan CheckedThreadedRun(const VLMInterface& vlm, Rcpp::DataFrame& persons, int threads,
                           double segments, double first, double count, double total);

// The engine's tables, loaded once (or those `held` holds for this process,
// when it is not NULL), with `columns` checked against them; what reading them
// says (rows skipped, say) is kept in `notes`, not printed.
SharedTables LoadCheckedTables(const VLMInterface& vlm, const PersonColumns& columns,
                               std::string& notes, SEXP held = R_NilValue);

#endif
