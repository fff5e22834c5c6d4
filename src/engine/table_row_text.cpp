#include "engine/table_row_text.h"

#include <charconv>
#include <cstring>

#include "engine/smoking_simulator.h"
#include "engine/table_file.h"

namespace table_io {

double CellValue(const char* text) {
    return std::strcmp(text, ".") == 0 ? kNoData : ToDouble(text);
}

// std::to_chars without a format gives the shortest text that strtod reads back
// to the same double; the loaders read every text that strtod reads as strtod
// does (plain decimals of up to 15 digits exactly, the rest through strtod).
void AppendCellText(std::string& line, double value) {
    if (value == kNoData) {
        line += '.';
        return;
    }
    char text[32];  // room for the longest, 24 characters
    line.append(text, std::to_chars(text, text + sizeof text, value).ptr);
}

void AppendTableRow(std::string& line, const int* codes, int codeCount, const double* cells,
                    int cellCount, std::ptrdiff_t stride) {
    for (int k = 0; k < codeCount; ++k) {
        if (k > 0) line += ',';
        char text[16];  // room for any int
        line.append(text, std::to_chars(text, text + sizeof text, codes[k * stride]).ptr);
    }
    for (int k = 0; k < cellCount; ++k) {
        if (k > 0 || codeCount > 0) line += ',';
        AppendCellText(line, cells[k * stride]);
    }
}

}  // namespace table_io
