// VLMInterface: the R user's handle on the engine. It keeps the settings of the
// next run and a record of the last one; tables are read afresh by every run.
#ifndef VELMORA_RINTERFACE_VLM_INTERFACE_H
#define VELMORA_RINTERFACE_VLM_INTERFACE_H

#include <string>

#define VLM_CORE_VERSION "6.5.3"

class VLMInterface {
public:
    VLMInterface();

    std::string get_vlm_core_version() const { return VLM_CORE_VERSION; }
};

#endif
