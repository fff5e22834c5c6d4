// The engine's error value: a message, the trail of functions the error left
// ("Error|LoadProbabilityData()|Smoking_Simulator()") and its kind.
#ifndef VELMORA_ENGINE_SIM_EXCEPTION_H
#define VELMORA_ENGINE_SIM_EXCEPTION_H

#include <utility>

enum eExceptType { GENERAL_ERROR = 0, INPUT_ERROR = 1 };

class SimException {
  public:
    static constexpr int kMaxText = 1000;

    // Issues the warning "SimException: <callPath>: <message>" through the
    // platform warning hook, then stores both texts (each cut to 1000 characters).
    SimException(const char* callPath, const char* message, eExceptType type);

    // Formats the message printf-style into at most `limit` characters first.
    static SimException Formatted(const char* callPath, eExceptType type, int limit,
                                  const char* format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 4, 5)))
#endif
        ;

    // Copies (re-throws) issue no warning.
    SimException(const SimException&) = default;
    SimException& operator=(const SimException&) = default;

    // Appends "|" and `name` to the call path (cut to 1000 characters).
    void AddCallPath(const char* name);

    const char* GetMessage() const { return szMessage; }
    const char* GetCallPath() const { return szCallPath; }
    eExceptType GetType() const { return eType; }

  private:
    char szCallPath[kMaxText + 1];
    char szMessage[kMaxText + 1];
    eExceptType eType;
};

// Runs `body` and returns what it returns. An engine error leaving it is copied,
// gets `name` appended to its call path and is thrown on: what every engine
// function does on an error's way up. `onError` runs first, for any exception, so
// that the function can release what it holds.
template <typename Body, typename OnError>
decltype(auto) WithCallPath(const char* name, Body&& body, OnError&& onError) {
    try {
        return body();
    } catch (const SimException& e) {
        onError();
        SimException copy(e);
        copy.AddCallPath(name);
        throw copy;
    } catch (...) {
        onError();
        throw;
    }
}

template <typename Body>
decltype(auto) WithCallPath(const char* name, Body&& body) {
    return WithCallPath(name, std::forward<Body>(body), [] {});
}

#endif
