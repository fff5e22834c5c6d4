// Building a table-owning simulator from the settings, for the fingerprint.
#include <Rcpp.h>

#include <cstdio>
#include <memory>
#include <string>

#include "engine/smoking_simulator.h"
#include "legacy/text_utils.h"
#include "rinterface/vlm_interface.h"

// Existence is tested by opening for reading, so a file that is there but cannot be opened counts
// as missing.
bool VLMInterface::fileExists(const char* path) {
    std::FILE* file = std::fopen(path, "r");
    if (file == nullptr) return false;
    std::fclose(file);
    return true;
}

std::unique_ptr<Smoking_Simulator> VLMInterface::loadSimulator() const {
    // The order must match the constructor call below, which takes the paths by position:
    // initiation, cessation, mortality, cpd.
    const std::string* const names[] = {&initiation_filename, &cessation_filename,
                                        &mortality_filename, &cpd_filename};
    std::string paths[4];
    for (int i = 0; i < 4; ++i) {
        // The joined name arrives as a raw character array. The unique_ptr frees it at the end of
        // each pass, after the string has taken its copy.
        std::unique_ptr<char[]> joined(
            AssignFilename(input_data_folder.c_str(), names[i]->c_str()));
        paths[i] = joined.get();
    }
    // Stop at the first missing file, before any table is read.
    for (const std::string& path : paths) {
        if (!fileExists(path.c_str())) Rcpp::stop("Input file does not exist: " + path);
    }
    return std::make_unique<Smoking_Simulator>(paths[0].c_str(), paths[1].c_str(), paths[2].c_str(),
                                               paths[3].c_str(), static_cast<short>(1),
                                               static_cast<short>(immediate_cessation_year));
}
