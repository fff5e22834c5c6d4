// The person and its history as values, on top of the simulator's person state.
#include "engine/smoking_simulator.h"

PersonHistory Smoking_Simulator::SimulatePerson(const Person& person) {
    RunSimulationSingle(person.race, person.sex, person.yearOfBirth, nullptr);
    return History();
}

PersonHistory Smoking_Simulator::History() const {
    // A run that reads no cigarettes per day leaves them unworked; a
    // never-smoker's entries still hold the previous smoker's.
    const bool cpdKnown = gwInitAge != kNotApplicable && !gbCpdByAgeUnused;
    return PersonHistory{Person{gwRace, gwSex, gwYOB},
                         gwInitAge,
                         gwCessAge,
                         gwDeathAge,
                         cpdKnown ? gdCPDByAge : nullptr,
                         cpdKnown ? gdAvgCPD : 0.0};
}
