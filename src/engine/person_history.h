// A person as the engine takes it (race, sex, year of birth) and the history the
// simulator drew for that person, as values that the run layer and its hosts
// read instead of the simulator's members.
#ifndef VELMORA_ENGINE_PERSON_HISTORY_H
#define VELMORA_ENGINE_PERSON_HISTORY_H

struct Person {
    short race;
    short sex;
    short yearOfBirth;
};

struct PersonHistory {
    Person person;
    short initiationAge;  // -999: never initiated
    short cessationAge;   // -999: never quit (or never started)
    short deathAge;       // -999: alive at the end of the cutoff year
    // Cigarettes per day at the initiation age and each age after it (100
    // entries), and their average over the smoking years: for a smoker whose
    // values the simulator worked out, else null and 0. They live in the
    // simulator and hold until it simulates its next person.
    const double* cpdByAge;
    double averageCpd;
};

#endif
