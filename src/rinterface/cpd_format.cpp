/*
 * Converts between format names and values through one table, so an entry added there works in
 * both directions.
 */
#include "rinterface/cpd_format.h"

namespace {

struct NamedFormat {
    const char* name;
    CpdFormat format;
};

const NamedFormat kFormats[] = {
    {"none", CpdFormat::None}, {"sparse", CpdFormat::Sparse}, {"legacy", CpdFormat::Legacy}};

}  // namespace

bool ParseCpdFormat(const std::string& name, CpdFormat* format) {
    for (const NamedFormat& known : kFormats) {
        if (name == known.name) {
            *format = known.format;
            return true;
        }
    }
    return false;
}

const char* CpdFormatName(CpdFormat format) {
    for (const NamedFormat& known : kFormats) {
        if (format == known.format) return known.name;
    }
    // Reached only for a value that has no entry in the table.
    return "";
}
