// Tables a process keeps between runs (a future worker's, for the chunks it
// runs one after another): an R external pointer that holds one reference to
// a shared record, given up when R collects the pointer.
#ifndef VELMORA_RINTERFACE_HELD_TABLES_H
#define VELMORA_RINTERFACE_HELD_TABLES_H

#include <Rcpp.h>

#include "engine/shared_tables.h"

// One more reference to the record `held` holds; anything else, or a pointer
// that lost its record (saved and loaded again), is refused.
SharedTables RetainHeldTables(SEXP held);

#endif
