/*
 * Builds the engine's error value in fixed arrays, so copying it on its way up allocates nothing.
 * The constructor warns with the full texts and only then stores them cut to kMaxText. Formatted
 * ends in that constructor, so it warns too, with its text already cut. AddCallPath extends the
 * stored trail each time WithCallPath passes the error on.
 */
#include "engine/sim_exception.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/console.h"

namespace {

void CopyBounded(char* dst, const char* src) {
    std::size_t n = std::strlen(src);
    if (n > static_cast<std::size_t>(SimException::kMaxText)) n = SimException::kMaxText;
    std::memcpy(dst, src, n);
    dst[n] = '\0';
}

}  // namespace

SimException::SimException(const char* callPath, const char* message, eExceptType type) {
    if (callPath == nullptr) callPath = "";
    if (message == nullptr) message = "";
    std::string warning = "SimException: ";
    warning += callPath;
    warning += ": ";
    warning += message;
    platform::Warning(warning.c_str());
    CopyBounded(szMessage, message);
    CopyBounded(szCallPath, callPath);
    eType = (type == INPUT_ERROR) ? INPUT_ERROR : GENERAL_ERROR;
}

SimException SimException::Formatted(const char* callPath, eExceptType type, int limit,
                                     const char* format, ...) {
    if (limit < 1) limit = 1;
    if (limit > kMaxText) limit = kMaxText;
    char buffer[kMaxText + 1];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, static_cast<std::size_t>(limit) + 1, format, args);
    va_end(args);
    return SimException(callPath, buffer, type);
}

void SimException::AddCallPath(const char* name) {
    if (name == nullptr) return;
    std::size_t used = std::strlen(szCallPath);
    // The stored path never exceeds kMaxText, so this cannot wrap below zero. With 998 characters
    // used, the '|' and one character of the name still fit.
    std::size_t room = kMaxText - used;
    if (room == 0) return;
    szCallPath[used++] = '|';
    --room;
    std::size_t n = std::strlen(name);
    if (n > room) n = room;
    std::memcpy(szCallPath + used, name, n);
    szCallPath[used + n] = '\0';
}
