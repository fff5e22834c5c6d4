// What a population run passes between its steps: the persons as 16-bit codes,
// their simulated ages, and the table paths the run reads.
#ifndef VELMORA_RINTERFACE_RUN_DATA_H
#define VELMORA_RINTERFACE_RUN_DATA_H

#include <cstddef>
#include <string>
#include <vector>

// One entry per row of the run, in row order.
struct PersonCodes {
    std::vector<short> race;
    std::vector<short> sex;
    std::vector<short> yearOfBirth;
};

// Allocated once with an entry per person; segments fill their own rows.
struct SimulatedAges {
    explicit SimulatedAges(std::size_t persons)
        : initiation(persons), cessation(persons), death(persons) {}
    std::vector<short> initiation;
    std::vector<short> cessation;
    std::vector<short> death;
};

struct TablePaths {
    std::string initiation;
    std::string cessation;
    std::string mortality;
    std::string cpd;
};

#endif
