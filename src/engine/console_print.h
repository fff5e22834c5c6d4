// Console printing of the drivers: errors to the host's error console, messages to
// its console output. Safe on worker threads (their text waits for the main thread).
#ifndef VELMORA_ENGINE_CONSOLE_PRINT_H
#define VELMORA_ENGINE_CONSOLE_PRINT_H

// printf-style text to the error console.
void PrintError(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

// printf-style text to the console output.
void PrintMessageFormatted(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

// The text unchanged (no line break added) to the console output; null writes nothing.
void PrintMessage(const char* message);

#endif
