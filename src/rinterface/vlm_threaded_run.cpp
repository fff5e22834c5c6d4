// Population runs on worker threads from R: the module functions behind
// vlm_simulate() and the chunks of runs on future workers. The settings come
// from an R VLMInterface object, which the run neither changes nor records;
// the histories are those of runSimFromDataFrame with the same segments, on
// any number of threads.
#include <Rcpp.h>

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>

#include "engine/rng_strategy_names.h"
#include "platform/console.h"
#include "rinterface/core_boundary.h"
#include "rinterface/cpd_text_column.h"
#include "rinterface/engine_of.h"
#include "rinterface/held_tables.h"
#include "rinterface/module_functions.h"
#include "rinterface/person_columns.h"
#include "rinterface/r_run.h"
#include "rinterface/run_data.h"
#include "rinterface/shared_tables.h"
#include "rinterface/vlm_interface.h"
#include "run/history_columns.h"

namespace {

constexpr const char* kListedRunsName = "listed_runs";

// A count R gave as a double: NA for "not given", else a whole number from
// `lowest` to 2^53.
bool Given(double value) { return !ISNAN(value); }

std::int64_t WholeCount(double value, double lowest, const char* name) {
    if (!(std::isfinite(value) && value >= lowest && value <= 9007199254740992.0 &&
          std::floor(value) == value)) {
        Rcpp::stop(std::string(name) + " must be a whole number, " +
                   std::to_string(static_cast<long long>(lowest)) + " or above");
    }
    return static_cast<std::int64_t>(value);
}

// The plan of the run whose segments first .. first + count - 1 (from 1) are
// run here, on the persons given for them.
RunPlan PlanOf(const VLMInterface& vlm, std::int64_t given, double segments, double first,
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
    const std::int64_t from = Given(first) ? WholeCount(first, 1, "first_segment") - 1 : 0;
    const std::int64_t run = Given(count) ? WholeCount(count, 1, "segment_count") : S - from;
    if (from + run > S) {
        Rcpp::stop("Segments " + std::to_string(from + 1) + " to " + std::to_string(from + run) +
                   " are not segments of a run of " + std::to_string(S) + " segments");
    }
    const RunPlan part = whole.Part(from, run);
    if (part.PartPersons() != given) {
        Rcpp::stop("persons has " + std::to_string(given) + " rows; segments " +
                   std::to_string(from + 1) + " to " + std::to_string(from + run) + " hold " +
                   std::to_string(part.PartPersons()));
    }
    return part;
}

// The result list: the history columns, the CPD texts or runs, the segment
// count and the notes. R allocates it under unwind protection, so that an
// allocation error unwinds the run's batches instead of jumping over them; no
// C++ exception may leave here.
struct RunResult {
    const SimulatedAges* ages;
    const CpdTextColumn* texts;
    HistoryColumnsSink* runs;  // null unless the run kept runs
    double segments;
    const std::string* notes;

    static void Named(SEXP list, std::initializer_list<const char*> labels) {
        SEXP names = PROTECT(Rf_allocVector(STRSXP, static_cast<R_xlen_t>(labels.size())));
        R_xlen_t i = 0;
        for (const char* label : labels) SET_STRING_ELT(names, i++, Rf_mkChar(label));
        Rf_setAttrib(list, R_NamesSymbol, names);
        UNPROTECT(1);
    }

    static SEXP RunsColumns(HistoryColumnsSink& sink) {
        const R_xlen_t n = static_cast<R_xlen_t>(sink.RunCount());
        SEXP columns = PROTECT(Rf_allocVector(VECSXP, 4));
        int* values[4];
        for (int i = 0; i < 4; ++i) {
            SET_VECTOR_ELT(columns, i, Rf_allocVector(INTSXP, n));
            values[i] = INTEGER(VECTOR_ELT(columns, i));
        }
        for (const std::unique_ptr<CpdRunBatch>& batch : sink.RunsInOrder()) {
            for (const CpdRun& r : batch->runs) {
                *values[0]++ = static_cast<int>(r.row + 1);
                *values[1]++ = r.fromAge;
                *values[2]++ = r.toAge;
                *values[3]++ = r.cpd;
            }
        }
        Named(columns, {"person", "from_age", "to_age", "cpd"});
        UNPROTECT(1);
        return columns;
    }

    static SEXP Build(void* what) {
        const RunResult& r = *static_cast<const RunResult*>(what);
        const bool cpd = r.texts != nullptr || r.runs != nullptr;
        SEXP result = PROTECT(Rf_allocVector(VECSXP, cpd ? 6 : 5));
        SET_VECTOR_ELT(result, 0, r.ages->initiation);
        SET_VECTOR_ELT(result, 1, r.ages->cessation);
        SET_VECTOR_ELT(result, 2, r.ages->death);
        int next = 3;
        if (r.texts != nullptr) SET_VECTOR_ELT(result, next++, r.texts->Column());
        if (r.runs != nullptr) SET_VECTOR_ELT(result, next++, RunsColumns(*r.runs));
        SET_VECTOR_ELT(result, next++, Rf_ScalarReal(r.segments));
        SET_VECTOR_ELT(result, next, Rf_mkString(r.notes->c_str()));
        const char* const cpdName = r.texts != nullptr ? "cigarettes_per_day" : "cpd_runs";
        if (cpd) {
            Named(result, {"smoking_initiation_age", "smoking_cessation_age", "age_at_death",
                           cpdName, "segments", "notes"});
        } else {
            Named(result, {"smoking_initiation_age", "smoking_cessation_age", "age_at_death",
                           "segments", "notes"});
        }
        UNPROTECT(1);
        return result;
    }
};

}  // namespace

Rcpp::List SimulateSegmentsForR(SEXP engine, Rcpp::DataFrame persons, double segments,
                                double first_segment, double segment_count, double total_persons,
                                int threads, std::string cpd, SEXP tables) {
    const VLMInterface& vlm = EngineOf(engine);
    return AtCoreBoundary([&] {
        CpdFormat format;
        // Runs of every age the texts list: what a caller makes the texts from.
        const bool listed = cpd == kListedRunsName;
        if (listed) {
            format = CpdFormat::Runs;
        } else if (!ParseRunCpdFormat(cpd, &format)) {
            Rcpp::stop("cpd must be 'none', 'sparse', 'legacy' or 'runs'. Provided: " + cpd);
        }
        if (threads < 1) Rcpp::stop("threads must be 1 or more");
        vlm.requireEngineCessationYear();
        vlm.isValidDataFrame(persons);
        const std::int64_t given = persons.nrows();
        const RunPlan plan =
            PlanOf(vlm, given, segments, first_segment, segment_count, total_persons);

        // R allocations come before the tables are held.
        SimulatedAges ages(given);
        std::unique_ptr<CpdTextColumn> texts;
        if (format == CpdFormat::Sparse || format == CpdFormat::Legacy) {
            texts = std::make_unique<CpdTextColumn>(given);
        }
        const PersonColumns columns = ReadPersonColumns(persons);
        // What reading the tables says (rows skipped, say) comes back as a note
        // for R to give as a message, not on the console.
        std::string notes;
        SharedTables loaded;
        if (Rf_isNull(tables)) {
            platform::TextRecorder recorder(platform::Stream::Err, notes, true);
            loaded = LoadSharedTables(vlm.runTablePaths());
        } else {
            loaded = RetainHeldTables(tables);
        }
        CheckPersonsAgainstTables(*loaded, columns);
        HistoryColumnsSink sink(AgeColumnsOf(ages), format, texts.get(),
                                listed ? CpdRunAges::Listed : CpdRunAges::WhileAlive);
        {
            // The tables are given up before R makes the result.
            const RunInputs inputs = vlm.runInputs(std::move(loaded), columns);
            RunFromR(plan, inputs, sink, threads);
        }
        RunResult made{&ages, texts.get(), format == CpdFormat::Runs ? &sink : nullptr,
                       static_cast<double>(plan.Segments()), &notes};
        const Rcpp::List result(Rcpp::unwindProtect(&RunResult::Build, &made));
        return result;
    });
}

double DefaultSegmentCount(double persons) {
    return static_cast<double>(PersonBoundSegmentCount(WholeCount(persons, 0, "persons")));
}

Rcpp::List SegmentSpans(double persons, double segments, double first, double count) {
    const RunPlan plan(WholeCount(persons, 0, "persons"), WholeCount(segments, 1, "segments"),
                       SubstreamRule::OffsetOverCount);
    const std::int64_t from = WholeCount(first, 1, "first") - 1;
    const std::int64_t n = WholeCount(count, 0, "count");
    if (from + n > plan.Segments()) Rcpp::stop("those segments are not segments of the run");
    Rcpp::NumericVector offsets(n), counts(n);
    for (std::int64_t i = 0; i < n; ++i) {
        const SegmentSpan span = plan.Span(from + i);
        offsets[i] = static_cast<double>(span.offset);
        counts[i] = static_cast<double>(span.count);
    }
    return Rcpp::List::create(Rcpp::Named("offset") = offsets, Rcpp::Named("count") = counts);
}
