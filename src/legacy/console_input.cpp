// Reading of the console front end's answers and its usage text.
#include <cstdio>
#include <cstring>

#include "engine/console_print.h"
#include "legacy/front_end.h"
#include "platform/console.h"

// A short size is at most 32767, so the scratch line of 32768 characters holds any answer. A size
// below 2 is refused because it would leave no room for a character beside the terminator.
bool GetInput(char* buffer, short size) {
    if (buffer == nullptr || size < 2) return false;
    // Read into a scratch line first so that a failed read leaves `buffer` as it was.
    char line[32768];
    if (std::fgets(line, size, stdin) == nullptr) {
        PrintError("Error reading input\n");
        return false;
    }
    char* lineFeed = std::strchr(line, '\n');
    if (lineFeed != nullptr) {
        *lineFeed = '\0';
    } else {
        // Cut an over-long answer: the rest of its line is not the next answer.
        int c;
        // With a size of 4, "12345" is kept as "123" and this loop discards "45" and the line
        // feed. An answer that fills the buffer exactly loses just its line feed here, and end of
        // file stops the loop as well.
        while ((c = std::getchar()) != '\n' && c != EOF) {
        }
    }
    // Copies the terminator too; the text has at most size - 1 characters, so it fits the caller's
    // buffer.
    std::memcpy(buffer, line, std::strlen(line) + 1);
    return true;
}

// Leaves the wait that its last line announces to the caller; Usage adds it.
void PrintUsageText() {
    PrintMessage("Usage:\n");
    PrintMessage(" Kestrune\n");
    PrintMessage("        Runs a user interface version of program.\n\n");
    PrintMessage("Or\n\n");
    PrintMessage(
        " Kestrune DATA_DIR INIT_SEED CESS_SEED MORTALITY_SEED INPUT_FILE OUTPUT_FILE "
        "OUTPUT_TYPE CESS_YEAR\n");
    PrintMessageFormatted("\nOr\n\n");
    PrintMessage(
        " Kestrune INIT_SEED CESS_SEED MORTALITY_SEED INPUT_FILE OUTPUT_FILE OUTPUT_TYPE "
        "CESS_YEAR\n");
    PrintMessage(" Where:\n");
    PrintMessage(
        "    DATA_DIR     - Directory that contains the input files used by the "
        "application \n");
    PrintMessage("    INIT_SEED    - An integer seed for the Initiation Probability PRNG (>= 0)\n");
    PrintMessage("    CESS_SEED    - An integer seed for the Cessation Probability PRNG (>= 0)\n");
    PrintMessage(
        "    MORTALITY_SEED - An integer seed for the mortality PRNG (>= 0); config files "
        "use SEED_MORTALITY (legacy: SEED_LIFETABLE / SEED_OCD / OTH_COD_SEED)\n");
    PrintMessage(
        "    INDIV_SEED   - An integer seed for the PRNG that will be used for defining "
        "characteristics of the individual(>= 0)\n");
    PrintMessage("    INPUT_FILE   - Name of file containing co-variates to use in simulation\n");
    PrintMessage("    OUTPUT_FILE  - Path where output will be written\n");
    PrintMessage("    OUTPUT_TYPE  - Format for output file (1=Data, 2=Text, 3=Timeline)\n");
    PrintMessage(
        "    CESS_YEAR    - 4-digit Year Value. All smokers will stop smoking on January "
        "1st of year provided.\nEnter a value of '0' to disable the immediate cessation "
        "option.\n");
    PrintMessage(" Press any key to close window");
}

int Usage() {
    PrintUsageText();
    // The last usage line has no line feed, so it might stay in the output buffer during the wait
    // for input.
    platform::Flush(platform::Stream::Out);
    return std::getchar();
}
