// The elements of a configuration list, looked up by exact name.
#ifndef VELMORA_RINTERFACE_CONFIG_FIELDS_H
#define VELMORA_RINTERFACE_CONFIG_FIELDS_H

#include <Rcpp.h>

#include <string>
#include <vector>

// The first of duplicated names wins; a list without names has no fields.
class ConfigFields {
  public:
    explicit ConfigFields(const Rcpp::List& config) : config_(config) {
        SEXP names = config_.names();
        if (TYPEOF(names) != STRSXP) return;
        for (R_xlen_t i = 0; i < Rf_xlength(names); ++i) {
            SEXP name = STRING_ELT(names, i);
            names_.push_back(name == NA_STRING ? "NA" : CHAR(name));
        }
    }
    bool Has(const char* name) const { return Find(name) >= 0; }
    SEXP Get(const char* name) const { return config_[Find(name)]; }
    const std::vector<std::string>& Names() const { return names_; }

  private:
    R_xlen_t Find(const char* name) const {
        for (std::size_t i = 0; i < names_.size(); ++i) {
            if (names_[i] == name) return static_cast<R_xlen_t>(i);
        }
        return -1;
    }
    Rcpp::List config_;
    std::vector<std::string> names_;
};

#endif
