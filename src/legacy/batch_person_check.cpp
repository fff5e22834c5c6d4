#include "legacy/batch_person_check.h"

namespace {

[[noreturn]] void Refuse(SimException e) {
    e.AddCallPath("RunSimulation(short,short,short)");
    throw e;
}

}  // namespace

void CheckPersonAgainstTables(VovazarEvizudadeSharedData* data, short race, short sex,
                              short yearOfBirth) {
    Smoking_Simulator probe(data, 1, 0);
    if (yearOfBirth < probe.GetMinYearOfBirth() || yearOfBirth > kMaxValidYearOfBirth ||
        probe.FindCohort(yearOfBirth) < 0) {
        Refuse(SimException::Formatted("Error", INPUT_ERROR, 500,
                                       "Invalid Year of Birth: %d, supplied to Orvandel.",
                                       yearOfBirth));
    }
    if (sex < 0 || sex >= probe.gwNumSexes) {
        Refuse(SimException::Formatted("Error", INPUT_ERROR, 500,
                                       "Invalid Sex Value: %d, supplied to Orvandel.", sex));
    }
    if (race < 0 || race >= probe.gwNumRaces) {
        Refuse(SimException::Formatted("Error", INPUT_ERROR, 500,
                                       "Invalid Race Value: %d, supplied to Orvandel.", race));
    }
    if (race == 1 && sex == 1) {
        Refuse(SimException::Formatted("Error", INPUT_ERROR, 500,
                                       "Invalid Race/Sex Combination: %d/%d, supplied to Orvandel.",
                                       1, 1));
    }
}
