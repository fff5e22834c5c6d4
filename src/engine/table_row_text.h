// Texts of table rows that the loaders read back exactly: what a table writer
// (the package's what-if tables) puts in a cell, and what a loader makes of it.
#ifndef VELMORA_ENGINE_TABLE_ROW_TEXT_H
#define VELMORA_ENGINE_TABLE_ROW_TEXT_H

#include <cstddef>
#include <string>

namespace table_io {

// The value a loader stores for one cell text: kNoData for "." (no data), else
// the number ToDouble reads.
double CellValue(const char* text);

// Appends the fewest characters that read back, through every loader, to
// exactly `value`; kNoData is written ".", which stores the same -1 in every
// table (no data). Never more than 24 characters.
void AppendCellText(std::string& line, double value);

// Appends one data row: the `codeCount` codes, then the `cellCount` cells, joined
// by commas. Element k of either array is at [k * stride], so that a row of a
// column-major matrix is read where it stands.
void AppendTableRow(std::string& line, const int* codes, int codeCount, const double* cells,
                    int cellCount, std::ptrdiff_t stride);

}  // namespace table_io

#endif
