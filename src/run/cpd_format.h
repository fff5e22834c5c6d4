// How in-memory runs report cigarettes per day: the cpd_format setting, parsed
// once when it is set so that runs never compare names, and the runs of
// constant intensity that threaded runs can give instead of texts.
#ifndef VELMORA_RUN_CPD_FORMAT_H
#define VELMORA_RUN_CPD_FORMAT_H

#include <string>

enum class CpdFormat { None, Sparse, Legacy, Runs };

// The format of the name "none", "sparse" or "legacy" (case matters), the
// values of the cpd_format setting; false for any other name, leaving `format`
// unchanged.
bool ParseCpdFormat(const std::string& name, CpdFormat* format);
// The same, and "runs" too.
bool ParseRunCpdFormat(const std::string& name, CpdFormat* format);

// The name a format is set and read by.
const char* CpdFormatName(CpdFormat format);

#endif
