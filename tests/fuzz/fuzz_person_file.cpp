// Fuzz target: the person file of the file-driven run ("race;sex;year of birth"
// lines), run on the tiny fixture tables in each of the three output formats.
#include <memory>
#include <string>

#include "engine/smoking_simulator.h"
#include "fuzz_support.h"

namespace {

// Simulators of the fixture tables, one per output format (data, text, timeline),
// with the Mersenne Twister strategy; built once, each run overwrites the person.
Smoking_Simulator& FixtureSimulator(short outputType) {
    static std::unique_ptr<Smoking_Simulator> sims[3];
    std::unique_ptr<Smoking_Simulator>& sim = sims[outputType - 1];
    if (!sim) {
        const std::string base = fuzz::Fixture("tiny/");
        sim.reset(new Smoking_Simulator(
            (base + "smok/initiation.csv").c_str(), (base + "smok/cessation.csv").c_str(),
            (base + "mort/acm.csv").c_str(), (base + "smok/cpd.csv").c_str(), 1898587603,
            1468371936, 1551308340, 1590227640, outputType, 0));
    }
    return *sim;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::SetUp();
    for (short type = 1; type <= 3; ++type) FixtureSimulator(type);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input = fuzz::WriteInput(data, size, "persons.txt");
    const std::string output = (fuzz::Scratch() / "persons.out").string();
    for (short type = 1; type <= 3; ++type) {
        try {
            FixtureSimulator(type).RunSimulation(input.c_str(), output.c_str());
        } catch (const SimException&) {
        }
    }
    return 0;
}
