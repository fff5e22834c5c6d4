// Captures what the engine writes: to a stdio stream (through a temporary file)
// and to the platform console and warning hooks.
#ifndef VELMORA_TESTS_OUTPUT_CAPTURE_H
#define VELMORA_TESTS_OUTPUT_CAPTURE_H

#include <cstdio>
#include <string>
#include <vector>

#include "platform/console.h"

// Runs `write` on a fresh temporary stream and returns what it wrote.
template <typename Fn>
std::string WrittenTo(Fn write) {
    FILE* f = std::tmpfile();
    if (f == nullptr) return "<no temporary file>";
    write(f);
    std::fflush(f);
    std::rewind(f);
    std::string text;
    char chunk[4096];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) text.append(chunk, n);
    std::fclose(f);
    return text;
}

// While alive, records console text and warnings instead of printing them.
class ConsoleCapture {
  public:
    ConsoleCapture() {
        Active() = this;
        platform::InstallHooks({&OnWrite, &OnFlush, &OnWarn, false});
    }
    ~ConsoleCapture() {
        platform::ResetHooks();
        Active() = nullptr;
    }
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;

    std::string out, err;
    std::vector<std::string> warnings;

  private:
    static ConsoleCapture*& Active() {
        static ConsoleCapture* active = nullptr;
        return active;
    }
    static void OnWrite(platform::Stream stream, const char* text, std::size_t length) {
        (stream == platform::Stream::Out ? Active()->out : Active()->err).append(text, length);
    }
    static void OnFlush(platform::Stream) {}
    static void OnWarn(const char* text) { Active()->warnings.emplace_back(text); }
};

#endif
