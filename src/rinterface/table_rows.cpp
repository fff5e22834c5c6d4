// The table texts of the package's what-if tables, as R sees them: cell texts
// read into the values the loaders store, and rows written back so that the
// loaders read those values again.
#include <string>

#include "engine/smoking_simulator.h"
#include "engine/table_row_text.h"
#include "rinterface/module_functions.h"

Rcpp::NumericVector TableCellValuesForR(Rcpp::CharacterVector texts) {
    Rcpp::NumericVector values(texts.size());
    for (R_xlen_t i = 0; i < texts.size(); ++i) {
        const SEXP text = texts[i];
        values[i] = text == NA_STRING ? kNoData : table_io::CellValue(CHAR(text));
    }
    return values;
}

Rcpp::CharacterVector TableRowsForR(Rcpp::IntegerMatrix codes, Rcpp::NumericMatrix cells) {
    const int rows = codes.nrow();
    if (cells.nrow() != rows) {
        Rcpp::stop("table_rows needs as many rows of cells as of codes");
    }
    Rcpp::CharacterVector lines(rows);
    std::string line;
    for (int i = 0; i < rows; ++i) {
        line.clear();
        table_io::AppendTableRow(line, &codes[i], codes.ncol(), &cells[i], cells.ncol(), rows);
        lines[i] = line;
    }
    return lines;
}
