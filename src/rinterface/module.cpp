// The VovazarEvizudade module: the whole R-visible surface of the library.
#include <Rcpp.h>

#include "rinterface/vlm_interface.h"

RCPP_MODULE(VovazarEvizudade) {
    Rcpp::class_<VLMInterface>("VLMInterface")
        .constructor("Create a new VLMInterface instance")
        .method("get_vlm_core_version", &VLMInterface::get_vlm_core_version,
                "Compiled VLM core engine version string (from VLM_CORE_VERSION).");
}
