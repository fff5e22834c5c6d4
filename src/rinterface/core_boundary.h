// The one way binding code calls into the engine: engine errors become R errors
// carrying the engine's message, and output or warnings the core queued reach R
// only once no engine frame is left on the stack.
#ifndef VELMORA_RINTERFACE_CORE_BOUNDARY_H
#define VELMORA_RINTERFACE_CORE_BOUNDARY_H

#include <Rcpp.h>

#include <string>
#include <type_traits>
#include <utility>

#include "engine/sim_exception.h"
#include "rinterface/r_console.h"

// Runs `call` and returns its result. An R condition raised while the queue is
// flushed (options(warn = 2)) unwinds only binding frames; R's own long jumps pass
// through untouched.
template <typename Call>
auto AtCoreBoundary(Call&& call) -> decltype(call()) {
    try {
        if constexpr (std::is_void_v<decltype(call())>) {
            call();
            FlushCoreOutput();
        } else {
            auto result = call();
            FlushCoreOutput();
            return result;
        }
    } catch (const Rcpp::LongjumpException&) {
        throw;
    } catch (const SimException& e) {
        const std::string message = e.GetMessage();
        FlushCoreOutput();
        throw Rcpp::exception(message.c_str(), false);
    } catch (...) {
        FlushCoreOutput();
        throw;
    }
}

#endif
