# The engine lives in the compiled module; loading it exposes the class
# VLMInterface in the package namespace.
Rcpp::loadModule("VovazarEvizudade", TRUE)
