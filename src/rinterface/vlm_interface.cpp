/*
 * Compiles the defaulted constructor here once, not in every file including the header.
 */
#include "rinterface/vlm_interface.h"

VLMInterface::VLMInterface() = default;
