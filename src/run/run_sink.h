// Where the histories of a run go. A sink opens one output per segment, on the
// thread that runs the segment; the output takes the segment's persons in
// order and may hand pieces of what it made to the main thread, where the sink
// delivers them to the host (R strings, for instance, which only the main
// thread may make). Pieces of different segments may arrive in any order.
#ifndef VELMORA_RUN_RUN_SINK_H
#define VELMORA_RUN_RUN_SINK_H

#include <cstdint>
#include <memory>

#include "engine/person_history.h"

// A part of a segment's output on its way to the main thread.
class StagedPiece {
  public:
    explicit StagedPiece(std::int64_t segment) : segment_(segment) {}
    virtual ~StagedPiece() = default;
    std::int64_t Segment() const { return segment_; }

  private:
    std::int64_t segment_;
};

// One segment's output; used by one thread only.
class SegmentOutput {
  public:
    virtual ~SegmentOutput() = default;
    // The segment's simulator and strategy are built; the persons come next.
    virtual void Start() {}
    // The history of the person of `row` (counted over the persons the run was
    // given). True when a piece is ready to be handed over (TakePiece).
    virtual bool Take(std::int64_t row, const PersonHistory& history) = 0;
    // The piece that is ready, or null.
    virtual std::unique_ptr<StagedPiece> TakePiece() { return nullptr; }
    // The segment's persons are done: closes what it wrote and returns the
    // last piece, or null.
    virtual std::unique_ptr<StagedPiece> Finish() = 0;
};

class RunSink {
  public:
    virtual ~RunSink() = default;
    // Whether outputs read cigarettes per day by age (a history without them
    // costs less to draw).
    virtual bool WantsCpdByAge() const = 0;
    // Whether a segment without persons is run at all (it may have a file to
    // make) or skipped.
    virtual bool RunsEmptySegments() const { return false; }
    // The output of segment `segment` (of the whole run), whose persons are
    // the `count` rows from `firstRow` on. Called on the thread that runs it.
    virtual std::unique_ptr<SegmentOutput> Open(std::int64_t segment, std::int64_t firstRow,
                                                std::int64_t count) = 0;
    // Main thread only: a piece an output handed over.
    virtual void Deliver(std::unique_ptr<StagedPiece> piece) { (void)piece; }
};

// What a segment's work may ask of the run while it goes: to hand a piece to
// the main thread (which may make it wait while the main thread is behind),
// and to count persons done, which answers whether to go on.
class SegmentContext {
  public:
    virtual ~SegmentContext() = default;
    virtual void Hand(std::unique_ptr<StagedPiece> piece) = 0;
    // False when the run is stopping (an interrupt, or a failure elsewhere).
    virtual bool Done(std::int64_t persons) = 0;
};

#endif
