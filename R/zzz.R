# The engine lives in the compiled module; loading it exposes the class
# VLMInterface in the package namespace.
Rcpp::loadModule("VovazarEvizudade", TRUE)

# The class exists only once the module is loaded, so its show method is set
# then (after the module's own load action).
methods::setLoadAction(function(ns) {
  methods::setMethod("show", "Rcpp_VLMInterface", .vlm_show_engine, where = ns)
}, aname = "vlm_show_engine")
