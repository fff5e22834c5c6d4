// Version text of the engine core, written into every run-information block.
#ifndef VELMORA_ENGINE_CORE_VERSION_H
#define VELMORA_ENGINE_CORE_VERSION_H

#define VLM_CORE_VERSION "6.5.3"

#endif
