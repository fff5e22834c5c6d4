// The persons of a run as the run layer reads them: three columns of codes,
// one entry per row, or one person repeated (a stride of 0). The values have
// been checked against the tables before the run, so each fits 16 bits.
#ifndef VELMORA_RUN_PERSON_ROWS_H
#define VELMORA_RUN_PERSON_ROWS_H

#include <cstddef>
#include <cstdint>

#include "engine/person_history.h"

struct PersonRows {
    const std::int32_t* race;
    const std::int32_t* sex;
    const std::int32_t* yearOfBirth;
    std::ptrdiff_t stride;  // 1: a person per row; 0: the same person in every row

    Person At(std::int64_t row) const {
        const std::ptrdiff_t i = static_cast<std::ptrdiff_t>(row) * stride;
        return Person{static_cast<short>(race[i]), static_cast<short>(sex[i]),
                      static_cast<short>(yearOfBirth[i])};
    }
};

#endif
