// How in-memory runs report cigarettes per day: the cpd_format setting, parsed
// once when it is set so that runs never compare names.
#ifndef VELMORA_RINTERFACE_CPD_FORMAT_H
#define VELMORA_RINTERFACE_CPD_FORMAT_H

#include <string>

enum class CpdFormat { None, Sparse, Legacy };

// The format of the name "none", "sparse" or "legacy" (case matters); false for
// any other name, leaving `format` unchanged.
bool ParseCpdFormat(const std::string& name, CpdFormat* format);

// The name a format is set and read by.
const char* CpdFormatName(CpdFormat format);

#endif
