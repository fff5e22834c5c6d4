/*
 * Passes printf-style and plain text on to the platform console layer, keeping no state here.
 */
#include "engine/console_print.h"

#include <cstdarg>

#include "platform/console.h"

void PrintError(const char* format, ...) {
    va_list args;
    va_start(args, format);
    platform::VPrintf(platform::Stream::Err, format, args);
    va_end(args);
}

void PrintMessageFormatted(const char* format, ...) {
    va_list args;
    va_start(args, format);
    platform::VPrintf(platform::Stream::Out, format, args);
    va_end(args);
}

// Takes no format, so a percent sign in the message needs no doubling.
void PrintMessage(const char* message) { platform::Write(platform::Stream::Out, message); }
