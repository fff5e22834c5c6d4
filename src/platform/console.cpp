/*
 * Routes console text, flushes and warnings to the host's hooks, which run on the main thread
 * alone. Calls made there go straight to the hooks, while those from other threads wait in a
 * locked queue until the main thread calls DrainPending. A TextRecorder sees text before either
 * route and may keep it from going further. Warnings can be queued on the main thread too, if the
 * host asks for it.
 */
#include "platform/console.h"

#include <cstdio>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace platform {
namespace {

#if defined(VELMORA_NO_STDIO_CONSOLE)
// Hosts that own the console (R) install their hooks at load; until then output
// is dropped rather than written behind the host's back.
void StdioWrite(Stream, const char*, std::size_t) {}
void StdioFlush(Stream) {}
void StdioWarn(const char*) {}
#else
void StdioWrite(Stream stream, const char* text, std::size_t length) {
    std::fwrite(text, 1, length, stream == Stream::Out ? stdout : stderr);
}

void StdioFlush(Stream stream) { std::fflush(stream == Stream::Out ? stdout : stderr); }

void StdioWarn(const char* text) { std::fprintf(stderr, "Warning: %s\n", text); }
#endif

constexpr ConsoleHooks kStdioHooks{&StdioWrite, &StdioFlush, &StdioWarn, false};

// Owns a copy of its text, because the caller's buffer may be gone by the time the queue is
// drained.
struct Pending {
    enum Kind { kText, kFlush, kWarning } kind;
    Stream stream;
    std::string text;
};

// Has no lock: functions here read it only after establishing that they run on the main thread.
// Hooks should therefore be installed from that thread as well.
ConsoleHooks gHooks = kStdioHooks;
// Taken during static initialisation, so it names the thread that loads this code.
const std::thread::id gMainThread = std::this_thread::get_id();
std::mutex gQueueMutex;
std::deque<Pending> gQueue;
// Innermost recorder of the current thread; the others are reached through outer_. One thread's
// recorder does not see another thread's text.
thread_local TextRecorder* tRecorder = nullptr;

void Enqueue(Pending::Kind kind, Stream stream, const char* text, std::size_t length) {
    std::lock_guard<std::mutex> lock(gQueueMutex);
    gQueue.push_back(Pending{kind, stream, std::string(text, length)});
}

}  // namespace

void InstallHooks(const ConsoleHooks& hooks) { gHooks = hooks; }

void ResetHooks() { gHooks = kStdioHooks; }

TextRecorder::TextRecorder(Stream stream, std::string& copy, bool divert)
    : stream_(stream), copy_(copy), divert_(divert), outer_(tRecorder) {
    tRecorder = this;
}

// Restores the recorder found at construction, so recorders must end in reverse order and on the
// thread that made them.
TextRecorder::~TextRecorder() { tRecorder = outer_; }

bool TextRecorder::Record(Stream stream, const char* text, std::size_t length) {
    if (stream != stream_) return false;
    copy_.append(text, length);
    return divert_;
}

bool IsMainThread() { return std::this_thread::get_id() == gMainThread; }

void Write(Stream stream, const char* text) {
    if (text == nullptr) return;
    std::size_t length = std::char_traits<char>::length(text);
    if (length == 0) return;
    // Comes before the thread check so that a worker's recorder captures text at once, and
    // diverted text never enters the queue.
    if (tRecorder != nullptr && tRecorder->Record(stream, text, length)) return;
    if (!IsMainThread()) {
        Enqueue(Pending::kText, stream, text, length);
        return;
    }
    gHooks.write(stream, text, length);
}

void VPrintf(Stream stream, const char* format, va_list args) {
    char small[1024];
    va_list copy;
    // The first vsnprintf uses up its argument list; the copy leaves args intact for a second
    // pass. Up to 1023 characters fit the small buffer, and a text of 1024 gets a heap buffer of
    // 1025.
    va_copy(copy, args);
    int needed = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (needed < 0) return;
    if (static_cast<std::size_t>(needed) < sizeof small) {
        Write(stream, small);
        return;
    }
    std::vector<char> large(static_cast<std::size_t>(needed) + 1);
    std::vsnprintf(large.data(), large.size(), format, args);
    Write(stream, large.data());
}

void Printf(Stream stream, const char* format, ...) {
    va_list args;
    va_start(args, format);
    VPrintf(stream, format, args);
    va_end(args);
}

void Flush(Stream stream) {
    if (!IsMainThread()) {
        Enqueue(Pending::kFlush, stream, "", 0);
        return;
    }
    gHooks.flush(stream);
}

void Warning(const char* text) {
    if (text == nullptr) text = "";
    // The thread test must stay first, as it keeps workers from reading gHooks.
    if (!IsMainThread() || gHooks.deferWarnings) {
        Enqueue(Pending::kWarning, Stream::Err, text, std::char_traits<char>::length(text));
        return;
    }
    gHooks.warn(text);
}

void DrainPending() {
    if (!IsMainThread()) return;
    for (;;) {
        Pending item;
        {
            // The lock is released before the hook runs. A hook that raises a deferred warning
            // would otherwise lock the same mutex twice, and workers would wait on slow output.
            std::lock_guard<std::mutex> lock(gQueueMutex);
            if (gQueue.empty()) return;
            item = std::move(gQueue.front());
            gQueue.pop_front();
        }
        switch (item.kind) {
            case Pending::kText:
                gHooks.write(item.stream, item.text.data(), item.text.size());
                break;
            case Pending::kFlush:
                gHooks.flush(item.stream);
                break;
            case Pending::kWarning:
                gHooks.warn(item.text.c_str());
                break;
        }
    }
}

void DiscardPending() {
    std::lock_guard<std::mutex> lock(gQueueMutex);
    gQueue.clear();
}

}  // namespace platform
