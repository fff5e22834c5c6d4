// The run engine: a plan's segments on any number of threads give the
// histories of the segments run one after another, each on its own
// substreams; a part of a plan gives that part of the whole run; a failing
// segment, an interrupt and a failure of the main thread's delivery stop the
// run and are reported after the join.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/shared_tables.h"
#include "legacy_test_support.h"
#include "platform/console.h"
#include "platform/interrupt.h"
#include "rng/buffered_rng_stream_rng.h"
#include "rng/rng_stream_rng.h"
#include "run/cpd_text.h"
#include "run/history_columns.h"
#include "run/run_segments.h"

namespace {

using legacy_test::FixtureDir;

SharedTables FixtureTables() {
    const std::string dir = FixtureDir("legacy_random");
    return SharedTables::Load(dir + "/smok/initiation.csv", dir + "/smok/cessation.csv",
                              dir + "/mort/acm.csv", dir + "/smok/cpd.csv");
}

// Persons of both races, both sexes (never race 1 with sex 1) and three cohorts.
struct Persons {
    explicit Persons(int n) {
        for (int i = 0; i < n; ++i) {
            race.push_back(i % 3 == 1 ? 1 : 0);
            sex.push_back(i % 3 == 2 ? 1 : 0);
            yearOfBirth.push_back(1950 + i % 3);
        }
    }
    PersonRows Rows(std::int64_t first = 0) const {
        return PersonRows{race.data() + first, sex.data() + first, yearOfBirth.data() + first, 1};
    }
    std::vector<std::int32_t> race, sex, yearOfBirth;
};

// What a run makes, for comparison: the ages, the texts and the runs (and, not
// compared, how many batches of texts or runs the sink was handed).
struct Results {
    std::vector<std::int32_t> initiation, cessation, death;
    std::vector<std::string> texts;
    std::vector<CpdRun> runs;
    std::size_t batches = 0;
    bool operator==(const Results& o) const {
        if (runs.size() != o.runs.size()) return false;
        for (std::size_t i = 0; i < runs.size(); ++i) {
            const CpdRun &a = runs[i], &b = o.runs[i];
            if (a.row != b.row || a.fromAge != b.fromAge || a.toAge != b.toAge || a.cpd != b.cpd) {
                return false;
            }
        }
        return initiation == o.initiation && cessation == o.cessation && death == o.death &&
               texts == o.texts;
    }
};

// Makes the texts of staged keys, and checks that it does so on the main thread.
class TextStore final : public CpdTextStore {
  public:
    explicit TextStore(std::vector<std::string>& texts) : texts_(texts) {}
    void Store(const CpdKeyBatch& batch) override {
        if (!platform::IsMainThread()) offMain = true;
        ++batches;
        std::vector<char> text(kCpdTextCapacity);
        for (const CpdKeyBatch::Entry& e : batch.Entries()) {
            texts_[e.row].assign(text.data(),
                                 ComposeCpdText(batch.Words() + e.offset, e.words, text.data()));
        }
    }
    bool offMain = false;
    std::size_t batches = 0;

  private:
    std::vector<std::string>& texts_;
};

// Results of `n` persons not simulated yet.
Results Unset(std::size_t n) {
    Results r;
    r.initiation.assign(n, -1);
    r.cessation.assign(n, -1);
    r.death.assign(n, -1);
    r.texts.assign(n, "");
    return r;
}

AgeColumns AgesOf(Results& r) {
    return AgeColumns{r.initiation.data(), r.cessation.data(), r.death.data()};
}

Results RunInMemory(const RunPlan& plan, const RunInputs& inputs, CpdFormat format, int threads) {
    Results r = Unset(static_cast<std::size_t>(plan.PartPersons()));
    TextStore store(r.texts);
    HistoryColumnsSink sink(AgesOf(r), format, &store);
    RunOptions options;
    options.threads = threads;
    EXPECT_FALSE(RaiseFailures(RunSegments(plan, inputs, sink, options)));
    EXPECT_FALSE(store.offMain);
    for (const auto& batch : sink.RunsInOrder()) {
        r.runs.insert(r.runs.end(), batch->runs.begin(), batch->runs.end());
    }
    r.batches = store.batches + sink.RunsInOrder().size();
    return r;
}

// The reference: each segment's own simulator, its strategy moved on by
// incrementSubstreams() step by step, persons simulated one after another.
Results StepByStep(const SharedTables& tables, const Persons& persons, std::int64_t segments,
                   SubstreamRule rule, CpdFormat format) {
    const std::int64_t n = static_cast<std::int64_t>(persons.race.size());
    Results r;
    std::vector<char> text(kCpdTextCapacity);
    for (std::int64_t k = 0; k < segments; ++k) {
        const SegmentSpan span = SegmentSpanOf(n, segments, k);
        if (span.count == 0) continue;
        Smoking_Simulator simulator(tables.get(), 1, 0);
        simulator.gbSkipValidation = true;
        auto rng = std::make_unique<RngStreamRNG>();
        rng->initialize(kDefaultRngStreamSeed);
        for (std::uint64_t s = SegmentSubstreamSteps(rule, k, span); s > 0; --s) {
            rng->incrementSubstreams();
        }
        simulator.setRNGStrategy(new BufferedRngStreamRNG(rng.release(), 10000, true));
        for (std::int64_t i = span.offset; i < span.offset + span.count; ++i) {
            const PersonHistory h = simulator.SimulatePerson(
                Person{static_cast<short>(persons.race[i]), static_cast<short>(persons.sex[i]),
                       static_cast<short>(persons.yearOfBirth[i])});
            r.initiation.push_back(h.initiationAge);
            r.cessation.push_back(h.cessationAge);
            r.death.push_back(h.deathAge);
            std::string t;
            std::uint64_t key[kCpdTextKeyCapacity];
            if (h.initiationAge != kNotApplicable &&
                (format == CpdFormat::Sparse || format == CpdFormat::Legacy)) {
                const int words = MakeCpdTextKey(h, format, key);
                if (words > 0) t.assign(text.data(), ComposeCpdText(key, words, text.data()));
            }
            r.texts.push_back(t);
            if (format == CpdFormat::Runs) AppendCpdRuns(i, h, r.runs);
        }
    }
    return r;
}

RunInputs Inputs(const SharedTables& tables, const Persons& persons, std::int64_t first = 0) {
    RunInputs inputs;
    inputs.tables = tables;
    inputs.persons = persons.Rows(first);
    return inputs;
}

TEST(RunEngineThreads, HistoriesDependOnThePlanNotOnTheThreads) {
    const SharedTables tables = FixtureTables();
    struct Case {
        int persons;
        std::int64_t segments;
        SubstreamRule rule;
        CpdFormat format;
    };
    // Segments of unequal sizes (where the two substream rules part), one-person
    // segments, more segments than persons.
    const Case cases[] = {
        {103, 7, SubstreamRule::OffsetOverCount, CpdFormat::Sparse},
        {103, 7, SubstreamRule::SegmentNumber, CpdFormat::Legacy},
        {40, 40, SubstreamRule::OffsetOverCount, CpdFormat::Runs},
        {10, 13, SubstreamRule::OffsetOverCount, CpdFormat::Legacy},
        {250, 1, SubstreamRule::OffsetOverCount, CpdFormat::Runs},
        {500, 9, SubstreamRule::OffsetOverCount, CpdFormat::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.persons) + " persons, " + std::to_string(c.segments) +
                     " segments, " + CpdFormatName(c.format));
        const Persons persons(c.persons);
        const Results expected = StepByStep(tables, persons, c.segments, c.rule, c.format);
        const RunPlan plan(c.persons, c.segments, c.rule);
        for (const int threads : {1, 2, 3, 8}) {
            EXPECT_TRUE(RunInMemory(plan, Inputs(tables, persons), c.format, threads) == expected)
                << threads << " threads";
        }
    }
}

// A segment hands its texts or runs over in batches of at most 2^14 texts (or
// 2^17 key words) and 2^14 runs: segments with more texts or runs than that
// hand over several batches before they end, which make the segment's texts
// and runs in its order all the same.
TEST(RunEngineThreads, SegmentsOfMoreSmokersThanABatchHoldGiveTheirHistoriesWhole) {
    const SharedTables tables = FixtureTables();
    const std::int64_t n = 90001, segments = 3;  // 30001, 30000 and 30000 persons
    const std::size_t batchSize = std::size_t{1} << 14;
    const Persons persons(static_cast<int>(n));
    const RunPlan plan(n, segments, SubstreamRule::OffsetOverCount);
    for (const CpdFormat format : {CpdFormat::Sparse, CpdFormat::Runs}) {
        SCOPED_TRACE(CpdFormatName(format));
        const Results expected =
            StepByStep(tables, persons, segments, SubstreamRule::OffsetOverCount, format);
        for (std::int64_t k = 0; k < segments; ++k) {
            const SegmentSpan span = SegmentSpanOf(n, segments, k);
            const auto inSpan = [&](std::int64_t row) {
                return row >= span.offset && row < span.offset + span.count;
            };
            std::size_t staged = 0;
            for (std::int64_t i = span.offset; i < span.offset + span.count; ++i) {
                if (!expected.texts[i].empty()) ++staged;
            }
            for (const CpdRun& r : expected.runs) {
                if (inSpan(r.row)) ++staged;
            }
            ASSERT_GT(staged, batchSize) << "segment " << k;
        }
        for (const int threads : {1, 3}) {
            const Results got = RunInMemory(plan, Inputs(tables, persons), format, threads);
            EXPECT_TRUE(got == expected) << threads << " threads";
            EXPECT_GT(got.batches, static_cast<std::size_t>(segments)) << threads << " threads";
        }
    }
}

// Hands what segments make straight to the sink, and never stops.
class DeliveringContext final : public SegmentContext {
  public:
    explicit DeliveringContext(RunSink& sink) : sink_(sink) {}
    void Hand(std::unique_ptr<StagedPiece> piece) override {
        if (piece) sink_.Deliver(std::move(piece));
    }
    bool Done(std::int64_t) override { return true; }

  private:
    RunSink& sink_;
};

// Persons first .. first + count - 1 of the persons, each alone in a segment of
// their own run by hand: its strategy built on the seed and moved on by the
// segment's jump (person k, k substream steps), blocks of 10000 drawn.
Results SegmentByHand(const SharedTables& tables, const Persons& persons, std::int64_t first,
                      std::int64_t count, CpdFormat format) {
    Results r = Unset(static_cast<std::size_t>(count));
    TextStore store(r.texts);
    HistoryColumnsSink sink(AgesOf(r), format, &store);
    DeliveringContext context(sink);
    const RunInputs inputs = Inputs(tables, persons, first);
    for (std::int64_t row = 0; row < count; ++row) {
        const std::unique_ptr<SegmentOutput> output = sink.Open(first + row, row, 1);
        if (SimulateRows(inputs, 1, sink.WantsCpdByAge(), static_cast<std::uint64_t>(first + row),
                         row, 1, *output, context)) {
            context.Hand(output->Finish());
        }
    }
    for (const auto& batch : sink.RunsInOrder()) {
        r.runs.insert(r.runs.end(), batch->runs.begin(), batch->runs.end());
    }
    return r;
}

// A plan whose every segment holds one person at most runs person by person,
// in blocks and batches of persons: the histories of each person run alone in
// a segment of their own, whole plans and parts of them, over block and batch
// boundaries, in every CPD format, on any number of threads.
TEST(RunEngineThreads, OneSubstreamPerPersonEqualsEachPersonInASegmentOfTheirOwn) {
    const SharedTables tables = FixtureTables();
    const std::int64_t n = 4133;  // a block of 4096 persons and a short one
    const Persons persons(static_cast<int>(n));
    const CpdFormat formats[] = {CpdFormat::None, CpdFormat::Sparse, CpdFormat::Legacy,
                                 CpdFormat::Runs};
    for (const CpdFormat format : formats) {
        SCOPED_TRACE(CpdFormatName(format));
        const Results expected = SegmentByHand(tables, persons, 0, n, format);
        const RunPlan plans[] = {RunPlan(n, n, SubstreamRule::OffsetOverCount),
                                 RunPlan(n, n + 5, SubstreamRule::SegmentNumber)};
        for (const RunPlan& plan : plans) {
            for (const int threads : {1, 3, 8}) {
                EXPECT_TRUE(RunInMemory(plan, Inputs(tables, persons), format, threads) == expected)
                    << plan.Segments() << " segments, " << threads << " threads";
            }
        }
        struct Part {
            std::int64_t first, count;
        };
        // Parts from any person: their blocks start at their own first row.
        for (const Part p : {Part{4090, 40}, Part{33, 4096 + 3}, Part{4132, 1}, Part{7, 2}}) {
            const RunPlan part = plans[0].Part(p.first, p.count);
            EXPECT_TRUE(RunInMemory(part, Inputs(tables, persons, p.first), format, 3) ==
                        SegmentByHand(tables, persons, p.first, p.count, format))
                << "persons " << p.first << " + " << p.count;
        }
    }
}

TEST(RunEngineThreads, APartOfAPlanGivesThoseSegmentsOfTheWholeRun) {
    const SharedTables tables = FixtureTables();
    const Persons persons(50);
    const RunPlan whole(50, 7, SubstreamRule::OffsetOverCount);  // 8, 7, 7, 7, 7, 7, 7
    const Results all = RunInMemory(whole, Inputs(tables, persons), CpdFormat::Runs, 1);
    struct Case {
        std::int64_t first, count;
    };
    for (const Case c : {Case{0, 1}, Case{1, 3}, Case{4, 3}, Case{6, 1}, Case{0, 7}}) {
        const RunPlan part = whole.Part(c.first, c.count);
        const std::int64_t from = part.FirstPerson();
        const Results got = RunInMemory(part, Inputs(tables, persons, from), CpdFormat::Runs, 3);
        SCOPED_TRACE("segments " + std::to_string(c.first) + " + " + std::to_string(c.count));
        ASSERT_EQ(static_cast<std::int64_t>(got.death.size()), part.PartPersons());
        for (std::size_t i = 0; i < got.death.size(); ++i) {
            EXPECT_EQ(got.initiation[i], all.initiation[from + i]);
            EXPECT_EQ(got.death[i], all.death[from + i]);
        }
        std::vector<CpdRun> expected;
        for (const CpdRun& r : all.runs) {
            if (r.row >= from && r.row < from + part.PartPersons()) {
                expected.push_back(CpdRun{r.row - from, r.fromAge, r.toAge, r.cpd});
            }
        }
        Results runsOnly, gotRuns;
        runsOnly.runs = expected;
        gotRuns.runs = got.runs;
        EXPECT_TRUE(runsOnly == gotRuns);
    }
    EXPECT_THROW(whole.Part(5, 3), std::invalid_argument);
    EXPECT_THROW(whole.Part(-1, 2), std::invalid_argument);
    EXPECT_THROW(whole.Part(0, 0), std::invalid_argument);
}

// A sink whose segments `failing` fail when opened, and that counts deliveries.
class FailingSink final : public RunSink {
  public:
    explicit FailingSink(std::vector<std::int64_t> failing) : failing_(std::move(failing)) {}
    bool WantsCpdByAge() const override { return true; }
    std::unique_ptr<SegmentOutput> Open(std::int64_t segment, std::int64_t, std::int64_t) override {
        for (std::int64_t k : failing_) {
            if (k == segment) throw std::runtime_error("segment " + std::to_string(k) + " failed");
        }
        opened.fetch_add(1);
        return std::make_unique<Output>(segment);
    }
    void Deliver(std::unique_ptr<StagedPiece>) override {
        if (!platform::IsMainThread()) offMain = true;
        ++delivered;
        if (failDelivery) throw std::runtime_error("the host refused");
    }
    std::atomic<int> opened{0};
    int delivered = 0;
    bool offMain = false;
    bool failDelivery = false;

  private:
    class Output final : public SegmentOutput {
      public:
        explicit Output(std::int64_t segment) : segment_(segment) {}
        bool Take(std::int64_t, const PersonHistory&) override { return false; }
        std::unique_ptr<StagedPiece> Finish() override {
            return std::make_unique<StagedPiece>(segment_);
        }

      private:
        std::int64_t segment_;
    };
    std::vector<std::int64_t> failing_;
};

std::string MessageOf(const ScheduleOutcome& outcome) {
    try {
        RaiseFailures(outcome);
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

TEST(RunEngineThreads, AFailingSegmentStopsTheRunAndTheLowestIsRaised) {
    const SharedTables tables = FixtureTables();
    const Persons persons(200);
    const RunPlan plan(200, 40, SubstreamRule::OffsetOverCount);
    for (const int threads : {2, 8}) {
        FailingSink sink({31, 9});
        RunOptions options;
        options.threads = threads;
        const ScheduleOutcome outcome = RunSegments(plan, Inputs(tables, persons), sink, options);
        EXPECT_EQ(MessageOf(outcome), "segment 9 failed") << threads;
        // Segments after a failure are not started: the run stops early.
        EXPECT_LT(outcome.started, 40);
        EXPECT_FALSE(sink.offMain);
    }
    // On the calling thread the failure passes on at once.
    FailingSink sink({2});
    RunOptions options;
    EXPECT_THROW(RunSegments(plan, Inputs(tables, persons), sink, options), std::runtime_error);
    EXPECT_EQ(sink.opened.load(), 2);
}

TEST(RunEngineThreads, AFailureOfTheMainThreadsDeliveryStopsTheWorkers) {
    const SharedTables tables = FixtureTables();
    const Persons persons(300);
    FailingSink sink({});
    sink.failDelivery = true;
    RunOptions options;
    options.threads = 4;
    const ScheduleOutcome outcome = RunSegments(RunPlan(300, 300, SubstreamRule::OffsetOverCount),
                                                Inputs(tables, persons), sink, options);
    EXPECT_EQ(MessageOf(outcome), "the host refused");
    EXPECT_EQ(sink.delivered, 1);
    EXPECT_LT(outcome.started, 300);
}

// The main thread's failure may be the host unwinding: it goes on, ahead of any
// segment's failure.
TEST(RunEngineThreads, AFailureOfTheMainThreadIsRaisedBeforeASegmentsFailure) {
    ScheduleOutcome outcome;
    outcome.failures.push_back(
        SegmentFailure{3, std::make_exception_ptr(std::runtime_error("segment 3 failed"))});
    outcome.hostFailure = std::make_exception_ptr(std::runtime_error("the host refused"));
    EXPECT_EQ(MessageOf(outcome), "the host refused");
    outcome.hostFailure = nullptr;
    EXPECT_EQ(MessageOf(outcome), "segment 3 failed");
}

std::atomic<int> gProbeCalls{0};
bool StopAtTheThirdQuestion() { return gProbeCalls.fetch_add(1) >= 2; }

TEST(RunEngineThreads, AnInterruptStopsTheRunCleanly) {
    const SharedTables tables = FixtureTables();
    const Persons persons(20000);
    for (const int threads : {1, 4}) {
        SCOPED_TRACE(threads);
        gProbeCalls = 0;
        platform::ClearInterrupt();
        platform::InstallInterruptProbe(&StopAtTheThirdQuestion);
        FailingSink sink({});
        RunOptions options;
        options.threads = threads;
        const ScheduleOutcome outcome =
            RunSegments(RunPlan(20000, 2000, SubstreamRule::OffsetOverCount),
                        Inputs(tables, persons), sink, options);
        platform::InstallInterruptProbe(nullptr);
        EXPECT_TRUE(RaiseFailures(outcome));
        EXPECT_LT(outcome.started, 2000);
        EXPECT_LT(sink.delivered, 2000);
        platform::ClearInterrupt();
    }
}

TEST(RunPlan, SegmentCountsOfTheTwoAutomaticRules) {
    struct CoreCase {
        long long persons;
        int cores;
        long long segments;
    };
    // At least 1000 persons a segment, at most ten segments a core.
    for (const CoreCase c :
         {CoreCase{50000, 4, 40}, CoreCase{500, 8, 1}, CoreCase{999, 1, 1}, CoreCase{100000, 8, 80},
          CoreCase{500000, 8, 80}, CoreCase{1000, 0, 1}}) {
        EXPECT_EQ(CoreBoundSegmentCount(c.persons, c.cores), c.segments) << c.persons;
    }
    struct PersonCase {
        std::int64_t persons, segments;
    };
    // Segments of at most 8192 persons, whatever the machine.
    for (const PersonCase c :
         {PersonCase{0, 1}, PersonCase{1, 1}, PersonCase{8192, 1}, PersonCase{8193, 2},
          PersonCase{1000000, 123}, PersonCase{10000000, 1221}}) {
        EXPECT_EQ(PersonBoundSegmentCount(c.persons), c.segments) << c.persons;
    }
}

}  // namespace
