// Console and warning hooks of the core. The engine never writes to stdout/stderr
// or raises host warnings directly: everything goes through here, so that the R
// interface can route it to R's console on R's main thread, and worker threads
// never touch the host.
#ifndef VELMORA_PLATFORM_CONSOLE_H
#define VELMORA_PLATFORM_CONSOLE_H

#include <cstdarg>
#include <cstddef>
#include <string>

namespace platform {

enum class Stream { Out = 0, Err = 1 };

// Host callbacks. `write` receives complete text chunks, `flush` a flush request,
// `warn` the text of one warning. All are called on the main thread only.
struct ConsoleHooks {
    void (*write)(Stream stream, const char* text, std::size_t length);
    void (*flush)(Stream stream);
    void (*warn)(const char* text);
    // When true, warnings raised on the main thread are queued as well and reach
    // `warn` only through DrainPending(); hosts whose warning call may not return
    // (R with options(warn = 2)) use this so the core is never unwound by the host.
    bool deferWarnings;
};

// Installs host hooks; the defaults write to stdout/stderr and print warnings to
// stderr as "Warning: <text>".
void InstallHooks(const ConsoleHooks& hooks);
void ResetHooks();

void Write(Stream stream, const char* text);
void Printf(Stream stream, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;
void VPrintf(Stream stream, const char* format, va_list args);
void Flush(Stream stream);
void Warning(const char* text);

// While it lives, appends to `copy` everything the constructing thread writes to
// `stream`, which is written as usual too, or with `divert` only recorded (the
// host then says it in its own way). An inner recorder takes over from an outer
// one for its own life.
class TextRecorder {
  public:
    TextRecorder(Stream stream, std::string& copy, bool divert = false);
    ~TextRecorder();
    TextRecorder(const TextRecorder&) = delete;
    TextRecorder& operator=(const TextRecorder&) = delete;

    // Records text of the recorder's stream; true when it is not to be written.
    bool Record(Stream stream, const char* text, std::size_t length);

  private:
    Stream stream_;
    std::string& copy_;
    bool divert_;
    TextRecorder* outer_;
};

// True on the thread that loaded the library (R's main thread, or main() of a
// console program).
bool IsMainThread();

// Emits, in order, the lines and warnings queued by worker threads (and the
// deferred warnings). Main thread only; a no-op elsewhere. Drivers that start
// worker threads call it after joining them; the R interface calls it before it
// returns to R. Exceptions thrown by a hook propagate after the item that raised
// them has been removed from the queue.
void DrainPending();

// Discards everything queued (used by tests).
void DiscardPending();

}  // namespace platform

#endif
