// Construction of a simulator from the four table files, and the shared record
// that loads them once for many simulators.
#include <cstdint>

#include "engine/smoking_simulator.h"
#include "rng/mersenne_twister_rng.h"

namespace {

// The load order matters: the initiation table fixes races, sexes and cohorts for
// every later table, and the CPD check reads the initiation probabilities.
void LoadTables(Smoking_Simulator& sim, const char* initPath, const char* cessPath,
                const char* mortPath, const char* cpdPath) {
    sim.LoadProbabilityData(initPath, INITIATION_DATA);
    sim.LoadProbabilityData(cessPath, CESSATION_DATA);
    sim.LoadCPDFile(cpdPath);
    sim.LoadMortalityFile(mortPath);
}

}  // namespace

Smoking_Simulator::Smoking_Simulator(const char* initPath, const char* cessPath,
                                     const char* mortPath, const char* cpdPath, short outputType,
                                     short immCessYear) {
    Init();
    WithCallPath(
        "Smoking_Simulator()",
        [&] {
            LoadTables(*this, initPath, cessPath, mortPath, cpdPath);
            SetOutputType(outputType);
            ApplyImmediateCessation(immCessYear);
        },
        [this] { Free(); });
}

// Once the delegated constructor has returned the simulator is complete, so a
// failure below is cleaned up by the destructor.
Smoking_Simulator::Smoking_Simulator(const char* initPath, const char* cessPath,
                                     const char* mortPath, const char* cpdPath,
                                     unsigned long initSeed, unsigned long cessSeed,
                                     unsigned long mortSeed, unsigned long indivSeed,
                                     short outputType, short immCessYear)
    : Smoking_Simulator(initPath, cessPath, mortPath, cpdPath, outputType, immCessYear) {
    MersenneTwisterRNG* strategy = new MersenneTwisterRNG();
    setRNGStrategy(strategy);
    strategy->initialize(static_cast<std::uint32_t>(initSeed), static_cast<std::uint32_t>(cessSeed),
                         static_cast<std::uint32_t>(mortSeed),
                         static_cast<std::uint32_t>(indivSeed));
}

VovazarEvizudadeSharedData* Smoking_Simulator::CreateSharedData(const char* initPath,
                                                                const char* cessPath,
                                                                const char* mortPath,
                                                                const char* cpdPath) {
    Smoking_Simulator loader(initPath, cessPath, mortPath, cpdPath, 1, 0);
    VovazarEvizudadeSharedData* data = new VovazarEvizudadeSharedData();
    data->giRefCount.store(1, std::memory_order_relaxed);
    static_cast<SimulatorTables&>(*data) = loader;
    data->giCPDRowsLoaded = loader.giCPDRowsLoaded;
    data->giCPDRowsSkipped = loader.giCPDRowsSkipped;
    // The arrays now belong to the record; the loader's destruction leaves them.
    loader.gbOwnsTables = false;
    return data;
}
