/*
 * Writes each person's ages straight into the host's columns and gathers the cigarettes-per-day
 * keys or runs of a segment in a batch, which Take reports as ready once it is full. The caller
 * then fetches it with TakePiece, which starts a new batch, and Finish gives up the last one.
 * Deliver passes key batches to the text store and keeps run batches until RunsInOrder sorts them.
 * The outputs share the age columns without a lock, which works because a row belongs to one
 * segment.
 */
#include "run/history_columns.h"

#include <algorithm>

#include "engine/smoking_simulator.h"
#include "run/cpd_text.h"

namespace {

// A batch is handed over once it holds this many texts or key words, so that
// what waits for the main thread stays small whatever the segment's size.
constexpr std::size_t kTextsPerBatch = std::size_t{1} << 14;
// This limit can be reached before the one on texts: 16384 texts at 16 words would ask for 262144
// words, but a batch has at most 131072.
constexpr std::size_t kWordsPerBatch = std::size_t{1} << 17;
constexpr std::size_t kRunsPerBatch = std::size_t{1} << 14;
// Key words a text takes on average, a few runs of values: what a batch of a
// small segment starts with.
constexpr std::size_t kWordsPerText = 16;

class HistoryColumnsOutput final : public SegmentOutput {
  public:
    HistoryColumnsOutput(std::int64_t segment, std::int64_t persons, const AgeColumns& ages,
                         CpdFormat format, CpdRunAges runAges)
        : segment_(segment),
          ages_(ages),
          format_(format),
          runAges_(runAges),
          // A batch of a small segment takes no more room than its persons need
          // (a batch that fills up is handed over, and another one started).
          texts_(static_cast<std::size_t>(
              std::clamp<std::int64_t>(persons, 1, static_cast<std::int64_t>(kTextsPerBatch)))),
          words_(std::clamp<std::size_t>(texts_ * kWordsPerText, 2 * kCpdTextKeyCapacity,
                                         kWordsPerBatch)) {
        NewBatch();
    }

    bool Take(std::int64_t row, const PersonHistory& h) override {
        if (ages_.initiation != nullptr) ages_.initiation[row] = h.initiationAge;
        if (ages_.cessation != nullptr) ages_.cessation[row] = h.cessationAge;
        if (ages_.death != nullptr) ages_.death[row] = h.deathAge;
        // The ages are stored before this return, so someone who never started still has them, but
        // gets no key or runs.
        if (h.initiationAge == kNotApplicable) return false;
        switch (format_) {
            case CpdFormat::None:
                return false;
            case CpdFormat::Runs:
                AppendCpdRuns(row, h, runs_->runs, runAges_);
                // The size is checked after a person's runs are in, so a batch may end somewhat
                // above the limit; the vector grows as needed.
                return runs_->runs.size() >= kRunsPerBatch;
            case CpdFormat::Sparse:
            case CpdFormat::Legacy:
                break;
        }
        // Reserve does not check for room. A longest key fits because a new batch has space for at
        // least two, and a batch that reports itself full must be taken before the next person.
        keys_->Commit(row, MakeCpdTextKey(h, format_, keys_->Reserve()));
        return keys_->Full();
    }

    std::unique_ptr<StagedPiece> TakePiece() override {
        std::unique_ptr<StagedPiece> piece;
        // The format decides which of the two pointers is ever set, so at most one of these moves
        // happens. NewBatch has to come after them, as it replaces the pointer.
        if (keys_) piece = std::move(keys_);
        if (runs_) piece = std::move(runs_);
        NewBatch();
        return piece;
    }

    std::unique_ptr<StagedPiece> Finish() override {
        // With no format both pointers are null, which counts as empty. An empty batch is not
        // handed over, and the fresh one that TakePiece starts is dropped by the resets below.
        const bool empty = keys_ ? keys_->Entries().empty() : !runs_ || runs_->runs.empty();
        std::unique_ptr<StagedPiece> piece = empty ? nullptr : TakePiece();
        keys_.reset();
        runs_.reset();
        return piece;
    }

  private:
    void NewBatch() {
        if (format_ == CpdFormat::Sparse || format_ == CpdFormat::Legacy) {
            keys_ = std::make_unique<CpdKeyBatch>(segment_, texts_, words_);
        } else if (format_ == CpdFormat::Runs) {
            runs_ = std::make_unique<CpdRunBatch>(segment_);
            // Room for four runs a person, up to the batch limit: 100 persons reserve 400 entries.
            runs_->runs.reserve(std::min(kRunsPerBatch, 4 * texts_));
        }
    }

    std::int64_t segment_;
    AgeColumns ages_;
    CpdFormat format_;
    CpdRunAges runAges_;
    // Keys a batch may hold: the segment's persons, kept between 1 and 16384, so even a segment
    // without persons has a valid size.
    std::size_t texts_;
    // Words in a key batch: 16 per text, so 1600 for 100 texts, unless that is less than two
    // longest keys or more than kWordsPerBatch.
    std::size_t words_;
    std::unique_ptr<CpdKeyBatch> keys_;
    std::unique_ptr<CpdRunBatch> runs_;
};

}  // namespace

CpdKeyBatch::CpdKeyBatch(std::int64_t segment, std::size_t texts, std::size_t words)
    : StagedPiece(segment), words_(new std::uint64_t[words]), capacity_(words), texts_(texts) {
    entries_.reserve(texts);
}

void CpdKeyBatch::Commit(std::int64_t row, int words) {
    // Leaving used_ alone makes the next Reserve return the same place, so whatever was written
    // there is overwritten.
    if (words <= 0) return;
    const std::uint64_t* key = words_.get() + used_;
    entries_.push_back(Entry{row, used_, words, CpdTextKeyHash(key, words)});
    used_ += static_cast<std::size_t>(words);
}

bool CpdKeyBatch::Full() const {
    // Room is measured against the longest possible key, because the length of the next one is not
    // known until it has been made.
    return entries_.size() >= texts_ ||
           capacity_ - used_ < static_cast<std::size_t>(kCpdTextKeyCapacity);
}

HistoryColumnsSink::HistoryColumnsSink(AgeColumns ages, CpdFormat format, CpdTextStore* texts,
                                       CpdRunAges runAges)
    : ages_(ages), format_(format), texts_(texts), runAges_(runAges) {}

std::unique_ptr<SegmentOutput> HistoryColumnsSink::Open(std::int64_t segment, std::int64_t,
                                                        std::int64_t count) {
    return std::make_unique<HistoryColumnsOutput>(segment, count, ages_, format_, runAges_);
}

void HistoryColumnsSink::Deliver(std::unique_ptr<StagedPiece> piece) {
    if (auto* keys = dynamic_cast<CpdKeyBatch*>(piece.get())) {
        if (texts_ != nullptr) texts_->Store(*keys);
        return;
    }
    if (dynamic_cast<CpdRunBatch*>(piece.get()) != nullptr) {
        runs_.emplace_back(static_cast<CpdRunBatch*>(piece.release()));
    }
}

// Sorts the kept batches in place, so it must wait until the last one is delivered. The stable
// sort keeps the arrival order of batches with equal segment numbers, and with it the row order
// inside a segment.
const std::vector<std::unique_ptr<CpdRunBatch>>& HistoryColumnsSink::RunsInOrder() {
    // A segment's batches arrive in their order; segments in any order.
    std::stable_sort(
        runs_.begin(), runs_.end(),
        [](const std::unique_ptr<CpdRunBatch>& a, const std::unique_ptr<CpdRunBatch>& b) {
            return a->Segment() < b->Segment();
        });
    return runs_;
}

std::size_t HistoryColumnsSink::RunCount() const {
    std::size_t total = 0;
    for (const auto& batch : runs_) total += batch->runs.size();
    return total;
}
