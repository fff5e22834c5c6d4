// What the result writers derive from the person state: the number of smoking
// years, how many of them are listed with cigarettes per day, and the labels.
#ifndef VELMORA_ENGINE_PERSON_RECORD_H
#define VELMORA_ENGINE_PERSON_RECORD_H

#include <cstdio>

#include "engine/smoking_simulator.h"

// Smoking years up to cessation, or up to the cutoff year for a never-quitter.
inline short SmokingYears(const PersonHistory& h) {
    if (h.cessationAge != kNotApplicable) {
        return static_cast<short>(h.cessationAge - h.initiationAge + 1);
    }
    return static_cast<short>(wSIM_CUTOFF_YEAR - h.person.yearOfBirth - h.initiationAge + 1);
}

// Smoking years listed with their cigarettes per day: those up to age 99, and
// never more than the entries the history holds.
inline int ListedSmokingYears(const PersonHistory& h) {
    int listed = SmokingYears(h);
    const int upToAge99 = 100 - h.initiationAge;
    if (listed > upToAge99) listed = upToAge99;
    if (listed > kCPDByAgeEntries) listed = kCPDByAgeEntries;
    return listed > 0 ? listed : 0;
}

inline short SmokingYears(const Smoking_Simulator& sim) { return SmokingYears(sim.History()); }
inline int ListedSmokingYears(const Smoking_Simulator& sim) {
    return ListedSmokingYears(sim.History());
}

// Writes the person's data line (the format of bulk result files) with one
// fputs; the history must hold the cigarettes per day of a smoker.
void WriteDataLine(FILE* stream, const PersonHistory& h);

// The label of a race or sex code; codes without one are shown as their number.
class CodeLabel {
  public:
    template <std::size_t Rows, std::size_t Width>
    CodeLabel(const char (&labels)[Rows][Width], short code)
        : labelled_(code >= 0 && static_cast<std::size_t>(code) < Rows) {
        if (labelled_) {
            text_ = labels[code];
            initial_[0] = text_[0];
            initial_[1] = '\0';
        } else {
            std::snprintf(number_, sizeof number_, "%d", code);
            text_ = number_;
        }
    }
    const char* Text() const { return text_; }
    // The one-character form of the timeline chart (the number when unlabelled).
    const char* Initial() const { return labelled_ ? initial_ : number_; }

  private:
    bool labelled_;
    const char* text_;
    char initial_[2];
    char number_[8];
};

#endif
