// Simulation runs from R. They come with the segment runners; until then every
// overload refuses clearly instead of doing nothing.
#include <Rcpp.h>

#include <string>

#include "rinterface/vlm_interface.h"

namespace {

[[noreturn]] void NotAvailable(const char* method) {
    Rcpp::stop(std::string(method) + " is not available yet in this build");
}

}  // namespace

Rcpp::RObject VLMInterface::runSimFromFixedValues(int, short, short, short) {
    NotAvailable("runSimFromFixedValues");
}

Rcpp::RObject VLMInterface::runSimFromFixedValues(int, short, short, short, std::string) {
    NotAvailable("runSimFromFixedValues");
}

Rcpp::RObject VLMInterface::runSimFromFixedValues(int, short, short, short, bool,
                                                  Rcpp::Nullable<Rcpp::List>) {
    NotAvailable("runSimFromFixedValues");
}

Rcpp::RObject VLMInterface::runSimFromFixedValues(int, short, short, short, bool,
                                                  Rcpp::Nullable<Rcpp::List>, std::string) {
    NotAvailable("runSimFromFixedValues");
}

Rcpp::RObject VLMInterface::runSimFromDataFrame(Rcpp::DataFrame) {
    NotAvailable("runSimFromDataFrame");
}

Rcpp::RObject VLMInterface::runSimFromDataFrame(Rcpp::DataFrame, std::string) {
    NotAvailable("runSimFromDataFrame");
}

Rcpp::RObject VLMInterface::runSimFromDataFrame(Rcpp::DataFrame, bool, std::string) {
    NotAvailable("runSimFromDataFrame");
}

Rcpp::RObject VLMInterface::runSimFromDataFrame(Rcpp::DataFrame, bool, Rcpp::Nullable<Rcpp::List>) {
    NotAvailable("runSimFromDataFrame");
}

Rcpp::RObject VLMInterface::runSimFromDataFrame(Rcpp::DataFrame, bool, Rcpp::Nullable<Rcpp::List>,
                                                std::string) {
    NotAvailable("runSimFromDataFrame");
}
