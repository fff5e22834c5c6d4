// Cigarettes per day as runs of constant intensity: one run for each stretch of
// ages over which the person smokes, is alive and smokes the same whole number
// of cigarettes a day. The ages are those the sparse text lists (from the
// initiation age to the cessation age, or for a never-quitter to the age
// reached in the cutoff year, never past 99), and none after the age at
// death: a person smokes in the year of quitting and in the year of death. The
// values are the text's: truncated toward zero.
#ifndef VELMORA_RUN_CPD_RUNS_H
#define VELMORA_RUN_CPD_RUNS_H

#include <cstdint>
#include <vector>

#include "engine/person_history.h"
#include "run/run_sink.h"

struct CpdRun {
    std::int64_t row;  // the person's row
    short fromAge;
    short toAge;  // inclusive
    std::int32_t cpd;
};

// Which ages runs cover: those the person smokes while alive (what users are
// given), or every age the text lists, after death too (what the text can be
// made again from).
enum class CpdRunAges { WhileAlive, Listed };

// Appends the runs of the history of the person of `row` to `runs` (none for a
// never-smoker, or a smoker who dies before the first age listed).
void AppendCpdRuns(std::int64_t row, const PersonHistory& history, std::vector<CpdRun>& runs,
                   CpdRunAges ages = CpdRunAges::WhileAlive);

// The runs of persons of one segment, in row order.
class CpdRunBatch final : public StagedPiece {
  public:
    using StagedPiece::StagedPiece;
    std::vector<CpdRun> runs;
};

#endif
