// A sink of result columns for runs that return their histories in memory: the
// three ages written in place, at each person's row, into columns the host
// allocated before the run; the cigarettes-per-day text keys of each segment
// staged in batches for the host to make texts of on the main thread; or the
// runs of constant intensity, kept until the run ends.
#ifndef VELMORA_RUN_HISTORY_COLUMNS_H
#define VELMORA_RUN_HISTORY_COLUMNS_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "run/cpd_format.h"
#include "run/cpd_runs.h"
#include "run/run_sink.h"

// One entry per row of the persons the run was given; any may be null.
struct AgeColumns {
    std::int32_t* initiation = nullptr;
    std::int32_t* cessation = nullptr;
    std::int32_t* death = nullptr;
};

// Text keys of persons of one segment, one after another in a block of fixed
// size, with the row, place, length and hash (CpdTextKeyHash) of each.
class CpdKeyBatch final : public StagedPiece {
  public:
    struct Entry {
        std::int64_t row;
        std::size_t offset;
        int words;
        std::uint64_t hash;
    };
    // Room for `texts` keys of `words` words in all.
    CpdKeyBatch(std::int64_t segment, std::size_t texts, std::size_t words);

    // Room for one more key of up to kCpdTextKeyCapacity words.
    std::uint64_t* Reserve() { return words_.get() + used_; }
    // The key of `words` words written at Reserve() is the text of `row`
    // (none: the row keeps its empty text).
    void Commit(std::int64_t row, int words);
    // No room is left for another key.
    bool Full() const;

    const std::uint64_t* Words() const { return words_.get(); }
    std::size_t UsedWords() const { return used_; }
    const std::vector<Entry>& Entries() const { return entries_; }

  private:
    std::unique_ptr<std::uint64_t[]> words_;
    std::size_t used_ = 0;
    std::size_t capacity_;
    std::size_t texts_;
    std::vector<Entry> entries_;
};

// What makes the texts of staged keys: the host, on the main thread.
class CpdTextStore {
  public:
    virtual ~CpdTextStore() = default;
    virtual void Store(const CpdKeyBatch& batch) = 0;
};

class HistoryColumnsSink final : public RunSink {
  public:
    // `format` sparse or legacy needs `texts`; runs are kept here, over `runAges`.
    HistoryColumnsSink(AgeColumns ages, CpdFormat format, CpdTextStore* texts,
                       CpdRunAges runAges = CpdRunAges::WhileAlive);

    bool WantsCpdByAge() const override { return format_ != CpdFormat::None; }
    std::unique_ptr<SegmentOutput> Open(std::int64_t segment, std::int64_t firstRow,
                                        std::int64_t count) override;
    void Deliver(std::unique_ptr<StagedPiece> piece) override;

    // After the run: the batches of runs in row order, and how many runs they hold.
    const std::vector<std::unique_ptr<CpdRunBatch>>& RunsInOrder();
    std::size_t RunCount() const;

  private:
    AgeColumns ages_;
    CpdFormat format_;
    CpdTextStore* texts_;
    CpdRunAges runAges_;
    std::vector<std::unique_ptr<CpdRunBatch>> runs_;
};

#endif
