/*
 * Translates between format names and enum values through one table, which both parsers and the
 * reverse lookup scan from the top.
 */
#include "run/cpd_format.h"

namespace {

struct NamedFormat {
    const char* name;
    CpdFormat format;
};

const NamedFormat kFormats[] = {{"none", CpdFormat::None},
                                {"sparse", CpdFormat::Sparse},
                                {"legacy", CpdFormat::Legacy},
                                {"runs", CpdFormat::Runs}};

}  // namespace

bool ParseRunCpdFormat(const std::string& name, CpdFormat* format) {
    for (const NamedFormat& known : kFormats) {
        if (name == known.name) {
            *format = known.format;
            return true;
        }
    }
    return false;
}

bool ParseCpdFormat(const std::string& name, CpdFormat* format) {
    CpdFormat parsed;
    // Parsing goes into a local first because "runs" is a known name that is refused here; writing
    // straight to the output would change it despite the false result.
    if (!ParseRunCpdFormat(name, &parsed) || parsed == CpdFormat::Runs) return false;
    *format = parsed;
    return true;
}

const char* CpdFormatName(CpdFormat format) {
    for (const NamedFormat& known : kFormats) {
        if (format == known.format) return known.name;
    }
    return "";
}
