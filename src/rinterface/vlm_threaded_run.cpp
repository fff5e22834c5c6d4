// Population runs on worker threads from R: the module functions behind
// vlm_simulate() and the chunks of runs on future workers. The settings come
// from an R VLMInterface object, which the run neither changes nor records;
// the histories are those of runSimFromDataFrame with the same segments, on
// any number of threads.
#include <Rcpp.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>

#include "rinterface/core_boundary.h"
#include "rinterface/cpd_text_column.h"
#include "rinterface/engine_of.h"
#include "rinterface/module_functions.h"
#include "rinterface/person_columns.h"
#include "rinterface/r_run.h"
#include "rinterface/run_data.h"
#include "rinterface/threaded_run_setup.h"
#include "rinterface/vlm_interface.h"
#include "run/history_columns.h"

namespace {

constexpr const char* kListedRunsName = "listed_runs";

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
        const RunPlan plan = CheckedThreadedRun(vlm, persons, threads, segments, first_segment,
                                                segment_count, total_persons);
        const std::int64_t given = persons.nrows();

        // R allocations come before the tables are held.
        SimulatedAges ages(given);
        std::unique_ptr<CpdTextColumn> texts;
        if (format == CpdFormat::Sparse || format == CpdFormat::Legacy) {
            texts = std::make_unique<CpdTextColumn>(given);
        }
        const PersonColumns columns = ReadPersonColumns(persons);
        // What reading the tables says comes back as a note for R to give as a
        // message.
        std::string notes;
        SharedTables loaded = LoadCheckedTables(vlm, columns, notes, tables);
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
