// kestrune: console host of the engine. Without arguments it runs the interactive
// dialogue; with the positional parameters of the usage text it checks and runs
// them; --config FILE runs a legacy configuration file; --help prints the usage.
// It exits with 0 only when the run completed and everything it wrote was written.
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "engine/rng_strategy_names.h"
#include "legacy/front_end.h"
#include "legacy/run_web_version.h"
#include "platform/console.h"
#include "platform/file_errors.h"

namespace {

char kCurrentFolder[] = ".";

int Fail(const char* reason) {
    platform::Flush(platform::Stream::Out);
    std::fprintf(stderr, "kestrune: %s", reason);
    const std::size_t length = std::strlen(reason);
    if (length == 0 || reason[length - 1] != '\n') std::fputc('\n', stderr);
    return 1;
}

// argv holds DATA_DIR? INIT CESS MORT INPUT OUTPUT TYPE YEAR.
int RunPositional(int count, char** args) {
    const bool withFolder = count == 8;
    char* folder = withFolder ? args[0] : kCurrentFolder;
    char** p = withFolder ? args + 1 : args;
    // The individual seed is not among the positional parameters; it keeps the
    // engine's default.
    std::string defaultSeed = DefaultMersenneTwisterSeedText(kIndividualStream);
    char* individualSeed = defaultSeed.data();
    char errorText[1000] = {};
    const int valid = withFolder ? ValidateParameters(folder, p[0], p[1], p[2], individualSeed,
                                                      p[3], p[4], p[5], p[6], errorText)
                                 : ValidateParameters(p[0], p[1], p[2], individualSeed, p[3], p[4],
                                                      p[5], p[6], errorText);
    if (!valid) return Fail(errorText);
    if (!RunFromParameters(folder, p[0], p[1], p[2], individualSeed, p[3], p[4], p[5], p[6],
                           errorText)) {
        return Fail(errorText);
    }
    return 0;
}

int RunConfiguration(const char* path) {
    try {
        const WebRunOutcome outcome = RunWebVersionWithOutcome(path);
        platform::Flush(platform::Stream::Out);
        if (!outcome.completed) {
            return Fail(("the configuration run stopped: " + outcome.stopReason + ".").c_str());
        }
        return 0;
    } catch (const std::exception& e) {
        return Fail(e.what());
    }
}

int RunDialogue() {
    if (RunInterface() != 0) {
        return Fail("the dialogue ended before it was complete; see the messages above.");
    }
    return 0;
}

// What went to the standard output must have reached it (not a full disk or a
// closed pipe) for a run to count as a success.
int ExitStatus(int status) {
    platform::Flush(platform::Stream::Out);
    std::fflush(stdout);
    const int error = platform::WriteError(stdout);
    if (error != 0 && status == 0) {
        std::fprintf(stderr, "kestrune: the standard output could not be written: %s.\n",
                     platform::ErrorText(error).c_str());
        return 1;
    }
    return status;
}

int Run(int argc, char** argv) {
    if (argc == 1) return RunDialogue();
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        PrintUsageText();
        platform::Write(platform::Stream::Out, "\n");
        platform::Flush(platform::Stream::Out);
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "--config") == 0) return RunConfiguration(argv[2]);
    if (argc == 8 || argc == 9) return RunPositional(argc - 1, argv + 1);
    const std::string reason = "unexpected arguments (" + std::to_string(argc - 1) +
                               " given); run kestrune --help for the usage text.";
    return Fail(reason.c_str());
}

}  // namespace

int main(int argc, char** argv) { return ExitStatus(Run(argc, argv)); }
