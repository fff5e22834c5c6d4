// Fuzz target: the cigarettes-per-day table, legacy layout, and the older
// intensity table, which exists in that layout only.
#include "table_target.h"

namespace {

// No driver loads the intensity table: it is loaded straight into a simulator of
// the fixture tables, built once (a repeated load replaces the table).
Smoking_Simulator& FixtureSimulator() {
    static const fuzz::TablePaths paths = fuzz::FixtureTables(fuzz::Layout::Legacy);
    static Smoking_Simulator sim(paths.init.c_str(), paths.cess.c_str(), paths.mort.c_str(),
                                 paths.cpd.c_str(), 1, 0);
    return sim;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::SetUp();
    FixtureSimulator();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input = fuzz::WriteInput(data, size, fuzz::InputName(fuzz::Layout::Legacy));
    fuzz::LoadWithInput(input, fuzz::Table::Cpd, fuzz::Layout::Legacy);
    try {
        FixtureSimulator().LoadCPDIntensityProbs(input.c_str());
    } catch (const SimException&) {
    }
    return 0;
}
