// Fuzz target: the mortality table, legacy layout.
#include "table_target.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::SetUp();
    return 0;
}

// The other three tables stay valid fixtures, so loading gets as far as the mortality input, which
// is read last.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input = fuzz::WriteInput(data, size, fuzz::InputName(fuzz::Layout::Legacy));
    fuzz::LoadWithInput(input, fuzz::Table::Mortality, fuzz::Layout::Legacy);
    return 0;
}
