/*
 * Settles which segments run, on which persons and with which tables, before a run starts.
 * CheckedThreadedRun validates its input and passes the frame's row count to ThreadedRunPlan,
 * which turns R's optional doubles into a segment range through Given and WholeCount.
 * LoadCheckedTables is the separate step that obtains the tables and judges the person columns
 * against them.
 */
#include "rinterface/threaded_run_setup.h"

#include <cmath>

#include "engine/rng_strategy_names.h"
#include "platform/console.h"
#include "rinterface/held_tables.h"
#include "rinterface/shared_tables.h"

bool Given(double value) { return !ISNAN(value); }

std::int64_t WholeCount(double value, double lowest, const char* name) {
    // NaN and infinities fail here, and up to 2^53 a double holds each whole number exactly, so
    // the cast below loses nothing.
    if (!(std::isfinite(value) && value >= lowest && value <= 9007199254740992.0 &&
          std::floor(value) == value)) {
        Rcpp::stop(std::string(name) + " must be a whole number, " +
                   std::to_string(static_cast<long long>(lowest)) + " or above");
    }
    return static_cast<std::int64_t>(value);
}

RunPlan ThreadedRunPlan(const VLMInterface& vlm, std::int64_t given, double segments, double first,
                        double count, double total) {
    const std::int64_t persons = Given(total) ? WholeCount(total, 0, "total_persons") : given;
    const std::int64_t S =
        Given(segments) ? WholeCount(segments, 1, "segments") : PersonBoundSegmentCount(persons);
    if (vlm.get_rng_strategy() == kMersenneTwisterStrategy && S > 1) {
        Rcpp::stop(
            "MersenneTwister RNG cannot maintain IID properties with multiple segments. "
            "MersenneTwister is restricted to 1 segment. Use RngStream for multiple segments.");
    }
    const RunPlan whole(persons, S, SubstreamRule::OffsetOverCount);
    // R counts segments from 1, the plan from 0: first 3 and count 2 give from 2 and run 2, which
    // the messages show as segments 3 to 4.
    const std::int64_t from = Given(first) ? WholeCount(first, 1, "first_segment") - 1 : 0;
    const std::int64_t run = Given(count) ? WholeCount(count, 1, "segment_count") : S - from;
    // Both terms are at most 2^53, so the sum cannot overflow.
    if (from + run > S) {
        Rcpp::stop("Segments " + std::to_string(from + 1) + " to " + std::to_string(from + run) +
                   " are not segments of a run of " + std::to_string(S) + " segments");
    }
    const RunPlan part = whole.Part(from, run);
    // The frame holds only the persons of the chosen segments, so its rows are compared with the
    // part and not with the whole run.
    if (part.PartPersons() != given) {
        Rcpp::stop("persons has " + std::to_string(given) + " rows; segments " +
                   std::to_string(from + 1) + " to " + std::to_string(from + run) + " hold " +
                   std::to_string(part.PartPersons()));
    }
    return part;
}

RunPlan CheckedThreadedRun(const VLMInterface& vlm, Rcpp::DataFrame& persons, int threads,
                           double segments, double first, double count, double total) {
    if (threads < 1) Rcpp::stop("threads must be 1 or more");
    vlm.requireEngineCessationYear();
    vlm.isValidDataFrame(persons);
    return ThreadedRunPlan(vlm, persons.nrows(), segments, first, count, total);
}

SharedTables LoadCheckedTables(const VLMInterface& vlm, const PersonColumns& columns,
                               std::string& notes, SEXP held) {
    SharedTables tables;
    if (!Rf_isNull(held)) {
        tables = RetainHeldTables(held);
    } else {
        platform::TextRecorder recorder(platform::Stream::Err, notes, true);
        tables = LoadSharedTables(vlm.runTablePaths());
    }
    // Held tables go through this check too, since the persons come with each call.
    CheckPersonsAgainstTables(*tables, columns);
    return tables;
}
