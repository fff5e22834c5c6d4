// Fuzz target: the table writer of the what-if tables against the loaders. The
// input chooses the dimensions of an initiation and a cigarettes-per-day table
// and the bits of their cells; the tables are written as the package writes
// them (table_io::AppendTableRow), loaded, and every cell must come back as the
// same double. A load that fails, or a cell that differs, is a finding.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/smoking_simulator.h"
#include "engine/table_row_text.h"
#include "fuzz_support.h"

namespace {

// The input's bytes, then (once they run out) a stream of bits derived from
// them, so that short inputs still fill wide tables.
class Bits {
  public:
    Bits(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {
        for (std::size_t i = 0; i < size; ++i) state_ = (state_ ^ data[i]) * 0x100000001b3ULL;
    }

    std::uint64_t Next() {
        std::uint64_t word = 0;
        if (at_ + 8 <= size_) {
            std::memcpy(&word, data_ + at_, 8);
            at_ += 8;
            return word;
        }
        state_ += 0x9e3779b97f4a7c15ULL;  // splitmix64
        word = state_;
        word = (word ^ (word >> 30)) * 0xbf58476d1ce4e5b9ULL;
        word = (word ^ (word >> 27)) * 0x94d049bb133111ebULL;
        return word ^ (word >> 31);
    }

    int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint64_t>(n)); }

  private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
    std::uint64_t state_ = 0xcbf29ce484222325ULL;
};

// A probability from 64 bits: the bits themselves when they are one, else a
// fraction in [0, 1) scaled down by up to 2^-1023 (subnormals included); one in
// sixteen cells has no data.
double Probability(std::uint64_t word) {
    if ((word >> 60) == 0) return kNoData;
    double value;
    std::memcpy(&value, &word, sizeof value);
    value = std::fabs(value);
    if (value <= 1.0) return value;
    return std::ldexp(static_cast<double>(word >> 11) * 0x1p-53, -static_cast<int>(word & 1023));
}

// A cigarettes-per-day value: any double but NaN (the loaders store every other
// value as it is; a NaN's bits are not kept by its text).
double AnyValue(std::uint64_t word) {
    double value;
    std::memcpy(&value, &word, sizeof value);
    return std::isnan(value) ? std::ldexp(static_cast<double>(word >> 11), -40) : value;
}

[[noreturn]] void Finding(const char* what, long index, double wrote, double read) {
    std::fprintf(stderr, "scenario tables: %s at cell %ld: wrote %a, read %a\n", what, index, wrote,
                 read);
    std::abort();
}

void Compare(const char* what, const double* stored, const std::vector<double>& expected) {
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (std::memcmp(&stored[i], &expected[i], sizeof(double)) != 0) {
            Finding(what, static_cast<long>(i), expected[i], stored[i]);
        }
    }
}

std::string Write(const std::string& text, const char* name) {
    return fuzz::WriteInput(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), name);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::SetUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Bits bits(data, size);
    const int races = 1 + bits.Below(2);
    const int sexes = 1 + bits.Below(2);
    const int ages = 2 + bits.Below(4);
    const int minAge = bits.Below(20);
    // Up to 250 cohorts of two birth years keep the header within its 2999
    // characters while the rows grow far beyond them.
    const int cohorts = 1 + bits.Below(250);
    int categories = 1 + bits.Below(160);
    // About 65,000 values at most, so that each input runs in milliseconds.
    while (categories > 1 &&
           static_cast<long long>(races) * sexes * cohorts * ages * categories > (1 << 16)) {
        categories /= 2;
    }

    // Initiation: rows race, sex, age; the engine's table is [race][sex][cohort][age].
    std::string init = "RACE,SEX,AGE";
    for (int c = 0; c < cohorts; ++c) {
        init += "," + std::to_string(1000 + 2 * c) + "-" + std::to_string(1001 + 2 * c);
    }
    init += "\n";
    std::vector<double> initCells(static_cast<std::size_t>(races * sexes * cohorts * ages));
    std::vector<double> row(static_cast<std::size_t>(cohorts));
    for (int race = 0; race < races; ++race) {
        for (int sex = 0; sex < sexes; ++sex) {
            for (int age = 0; age < ages; ++age) {
                for (int c = 0; c < cohorts; ++c) {
                    row[c] = Probability(bits.Next());
                    initCells[((race * sexes + sex) * cohorts + c) * ages + age] = row[c];
                }
                const int codes[] = {race, sex, minAge + age};
                table_io::AppendTableRow(init, codes, 3, row.data(), cohorts, 1);
                init += "\n";
            }
        }
    }

    // Cigarettes per day: rows race, sex, cohort years, age; the table is
    // [race][sex][cohort][age][category]. The first category is never negative,
    // so that every cell where smoking can start has data.
    std::string cpd = "RACE,SEX,START_YOB,END_YOB,AGE";
    for (int j = 1; j <= categories; ++j) cpd += ",CAT" + std::to_string(j);
    cpd += "\n";
    std::vector<double> cpdCells;
    std::vector<double> values(static_cast<std::size_t>(categories));
    for (int race = 0; race < races; ++race) {
        for (int sex = 0; sex < sexes; ++sex) {
            for (int c = 0; c < cohorts; ++c) {
                for (int age = 0; age < ages; ++age) {
                    for (int j = 0; j < categories; ++j) values[j] = AnyValue(bits.Next());
                    values[0] = std::fabs(values[0]);
                    const int codes[] = {race, sex, 1000 + 2 * c, 1001 + 2 * c, minAge + age};
                    table_io::AppendTableRow(cpd, codes, 5, values.data(), categories, 1);
                    cpd += "\n";
                    cpdCells.insert(cpdCells.end(), values.begin(), values.end());
                }
            }
        }
    }

    const std::string initPath = Write(init, "scenario_initiation.csv");
    const std::string cpdPath = Write(cpd, "scenario_cpd.csv");
    Smoking_Simulator sim(new VovazarEvizudadeSharedData(), 1, 0);
    sim.Free();
    sim.Init();
    try {
        sim.LoadProbabilityData(initPath.c_str(), INITIATION_DATA);
        sim.LoadCPDFile(cpdPath.c_str());
    } catch (const SimException& e) {
        std::fprintf(stderr, "scenario tables: a written table does not load: %s\n",
                     e.GetMessage());
        std::abort();
    }
    Compare("initiation", sim.gdInitProbs, initCells);
    Compare("cigarettes per day", sim.gdCPDProbs, cpdCells);
    return 0;
}
