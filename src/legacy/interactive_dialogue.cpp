// The interactive question-and-answer dialogue of the console front end.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/console_print.h"
#include "engine/output_errors.h"
#include "legacy/console_result_file.h"
#include "legacy/front_end.h"
#include "legacy/front_end_tables.h"
#include "legacy/text_utils.h"
#include "platform/console.h"
#include "platform/file_errors.h"
#include "platform/file_handle.h"

namespace {

// Standard input closed while an answer was awaited: the dialogue ends.
struct InputClosed {};

// Answer buffers hold the stated number of characters and a terminator.
template <int Characters>
struct Answer {
    // Filled with zeros, so an answer reads as an empty string until GetInput has written to it.
    char text[Characters + 1] = {};
};

// Reads answers until `acceptable` holds, printing the complaint for each other one.
template <int Characters, class Acceptable, class Complain>
void Ask(Answer<Characters>& answer, Acceptable acceptable, Complain complain) {
    // Returns only with text that `acceptable` has passed, which is why callers convert the answer
    // without looking at it again.
    for (;;) {
        // Pushes out prompt text that may still be buffered before the read starts to wait for the
        // user.
        platform::Flush(platform::Stream::Out);
        // A failed read is thrown and not treated as a bad answer: with input closed, each further
        // read would fail too and the loop would complain without end.
        if (!GetInput(answer.text, Characters + 1)) throw InputClosed();
        if (acceptable(answer.text)) return;
        complain(answer.text);
    }
}

bool ShortInRange(const char* text, int low, int high) {
    // The form is checked before the range because atoi turns text such as "abc" into 0, and 0 is
    // within range where `low` is 0, as in the sex question.
    if (!IsPosShortInt(text)) return false;
    const int value = std::atoi(text);
    return value >= low && value <= high;
}

// Asks a menu question whose acceptable answers run from 1 to `high`.
template <int Characters>
int AskChoice(int high, const char* complaint) {
    Answer<Characters> answer;
    Ask(
        answer, [&](const char* text) { return ShortInRange(text, 1, high); },
        [&](const char* text) { PrintMessageFormatted(complaint, text); });
    return std::atoi(answer.text);
}

// The template argument bounds the length of the typed seed. IsPosLongInt alone decides what is
// accepted; kMaxSeed appears here only in the texts of the prompt and the complaint.
template <int Characters>
unsigned long AskSeed(const char* question, const char* detail) {
    PrintMessage(question);
    if (detail != nullptr) PrintMessage(detail);
    PrintMessageFormatted("Seed should be in range 0 - %ld.\n:", kMaxSeed);
    Answer<Characters> answer;
    Ask(
        answer, [](const char* text) { return IsPosLongInt(text); },
        [](const char* text) {
            PrintMessageFormatted(
                "\n\"%s\" - Invalid Input.\nPlease enter a value in range 0 - %ld.\n:", text,
                kMaxSeed);
        });
    return static_cast<unsigned long>(std::atol(answer.text));
}

// Any line is taken as a name, so a wrong one shows up only when the file is opened: by Dialogue
// for the output of option 3, by RunSimulation for the names of options 1 and 2.
std::string AskFileName(const char* question, const char* fallback) {
    PrintMessage(question);
    Answer<99> answer;
    // Ask is used here for its flush and its handling of closed input. As the first test holds for
    // every text, the empty complaint is not called.
    Ask(
        answer, [](const char*) { return true; }, [](const char*) {});
    return answer.text[0] == '\0' ? std::string(fallback) : std::string(answer.text);
}

short AskCessationYear() {
    // The cutoff is a variable that ModifyCutoffYear can lower, so the upper end of the range is
    // read when the question is asked.
    const int cutoff = wSIM_CUTOFF_YEAR;
    PrintMessageFormatted(
        "\nB Enter a year to use for immediate cessation.\nAll smokers will quit "
        "smoking on Jan 1st of this year.\n(Please enter a year in the range "
        "%04d-%04d):\n",
        1910, cutoff);
    PrintMessageFormatted(
        "\nAEnter a year to use for immediate cessation.\nAll smokers will quit "
        "smoking on Jan 1st of this year.\n(Please enter a year in the range "
        "%04d-%04d):\n",
        1910, cutoff);
    Answer<9> answer;
    Ask(
        answer,
        [](const char* text) {
            // Above 1909 means that 1910 is the first year taken; the cutoff year itself is still
            // accepted.
            return IsPosShortInt(text) && std::atoi(text) > 1909 &&
                   std::atoi(text) <= wSIM_CUTOFF_YEAR;
        },
        [](const char* text) {
            PrintMessageFormatted(
                "%s\" - Invalid Input.\nPlease enter a value between %d and %d:\n", text, 1910,
                static_cast<int>(wSIM_CUTOFF_YEAR));
        });
    return static_cast<short>(std::atoi(answer.text));
}

// Options 3 and 4: persons entered by hand until the user quits. Results go to
// `output` (at `outputPath`), or to the console output when it is null.
void RunManualEntries(Smoking_Simulator& simulator, FILE* output, const std::string& outputPath) {
    // Each pass asks for one group of persons, runs it and asks whether to go on. The same
    // simulator serves all passes, and nothing here seeds it again between groups.
    for (;;) {
        PrintMessage("\nEnter a sex value. \n(0 = Male, 1 = Female):\n");
        Answer<3> sex;
        Ask(
            sex, [](const char* text) { return ShortInRange(text, 0, 1); },
            [](const char* text) {
                PrintMessageFormatted("\n\"%s\" - Invalid Input.\nPlease enter 0 or 1:\n", text);
            });

        // The year limits come from the simulator, so it must be built before this function is
        // called. The check and the complaint below ask it for the same limits.
        PrintMessageFormatted("\nEnter a year of birth between %d and %d:\n",
                              simulator.GetMinYearOfBirth(), simulator.GetMaxYearOfBirth());
        Answer<7> year;
        Ask(
            year,
            [&](const char* text) {
                return ShortInRange(text, simulator.GetMinYearOfBirth(),
                                    simulator.GetMaxYearOfBirth());
            },
            [&](const char* text) {
                PrintMessageFormatted(
                    "\n\"%s\" - Invalid Input.\nPlease enter a value between %d and %d:\n", text,
                    simulator.GetMinYearOfBirth(), simulator.GetMaxYearOfBirth());
            });

        PrintMessage("\nNumber of persons to simulate for supplied values:\n");
        Answer<9> count;
        Ask(
            count, [](const char* text) { return IsPosLongInt(text) && std::atol(text) >= 1; },
            [](const char* text) {
                PrintMessageFormatted(
                    "\n\"%s\" is not a valid value.\nAllowable range is 1 to "
                    "%ld \nPlease enter a new value:\n",
                    text, kMaxSeed);
            });

        PrintMessage("\n");
        const short sexCode = static_cast<short>(std::atoi(sex.text));
        const short yearCode = static_cast<short>(std::atoi(year.text));
        const long persons = std::atol(count.text);
        if (output != nullptr) {
            for (long i = 0; i < persons; ++i) {
                // The first argument is the race code. It is fixed at 0, since no question above
                // asks for one.
                simulator.RunSimulationSingle(0, sexCode, yearCode, output);
                // Checking after each person ends a large group soon after the output starts to
                // refuse writes, instead of simulating the rest for nothing.
                ThrowIfNotWritten(platform::WriteError(output), outputPath.c_str());
            }
        } else {
            // RunSimulationSingle writes to a FILE*, so a group meant for the screen is collected
            // in a file first. The object is local to the pass, which gives each group its own.
            ConsoleResultFile screen;
            FILE* file = std::fopen(screen.path(), "w");
            if (file == nullptr) {
                throw SimException("Error", "Could not open a temporary file for the results.",
                                   GENERAL_ERROR);
            }
            // `file` is a bare handle with no owner, so it has to be closed by hand before the
            // exception travels on.
            try {
                for (long i = 0; i < persons; ++i)
                    simulator.RunSimulationSingle(0, sexCode, yearCode, file);
            } catch (...) {
                std::fclose(file);
                throw;
            }
            // Closing writes out the last buffered results, so it must come before
            // ForwardToConsole or the end of the group could be missing. A close error throws, and
            // then nothing is forwarded.
            ThrowIfNotWritten(platform::CloseFile(file), screen.path());
            screen.ForwardToConsole();
        }

        PrintMessage(
            "\nSimulations complete for supplied input.\n1 - Perform more simulations\n2 - "
            "Quit\n:");
        // AskChoice lets only 1 and 2 through, so anything other than 1 is the answer to quit.
        if (AskChoice<3>(2, "\n\"%s\" - Invalid Input.\nPlease enter 1 or 2:\n") != 1) return;
    }
}

// The output file of option 3, closed (and checked) when the dialogue ends.
struct DialogueOutput {
    // Kept with the handle because RunInterface needs the name for its message if closing the file
    // fails after Dialogue has returned.
    std::string path;
    platform::FilePtr file;
};

// Returns false when the dialogue cannot go on (the output file cannot be opened).
bool Dialogue(DialogueOutput& output, std::unique_ptr<Smoking_Simulator>& simulator) {
    // The questions come in a fixed order: model inputs, seeds, data options, output format. The
    // engine is built after the last of them, so input that closes during these questions leaves
    // `simulator` null.
    PrintMessage("Orvandel\n\n");
    PrintMessage("\nSelect which estimates to use as the model inputs:\n");
    PrintMessage("1 - NHIS estimates.\n");
    PrintMessage("2 - Counterfactual estimates.\n");
    PrintMessage("3 - Immediate Cessation using NHIS estimates.\n");
    PrintMessage("(Please enter 1, 2 or 3):\n");
    const int estimates =
        AskChoice<3>(3, "\n\"%s\" - Invalid Input.\nPlease enter either 1, 2 or 3:\n");
    // Only choice 3 asks for a year. Choices 1 and 2 pass 0, which lies outside the years that
    // question accepts.
    const short cessationYear = estimates == 3 ? AskCessationYear() : 0;
    // Choices 1 and 3 read the same tables; they differ only in the cessation year given to the
    // engine.
    const char* folder =
        estimates == 2 ? "data/counterfactual_inputs_jan_2009/" : "data/NHIS-1965-2016/";
    const FrontEndTables tables = TablesIn(folder);

    PrintMessage("\nRandom Number Generator Seeds:\n");
    const unsigned long initSeed = AskSeed<9>(
        "Please enter a seed for the PRNG that generates Initiation Probabilities.\n", nullptr);
    const unsigned long cessSeed = AskSeed<19>(
        "Please enter a seed for the PRNG that generates Cessation Probabilities.\n", nullptr);
    const unsigned long mortSeed = AskSeed<19>(
        "Please enter a seed for the PRNG that generates \nnon-lung cancer death probabilities.\n",
        nullptr);
    const unsigned long indivSeed = AskSeed<19>(
        "Please enter a seed for the PRNG that generates \nunique random numbers for the simulated "
        "individual.\n",
        "This PRNG is for defining characteristics such as \nwill the person be a light or heavy "
        "smoker.\n");

    PrintMessage("\nData Input and Output Options:\n");
    PrintMessage("1 - Read values from a file and write results to an output file.\n");
    PrintMessage("2 - Read values from a file and write results to the screen only.\n");
    PrintMessage("3 - Manually enter Sex, Race and Year of Birth Values \n");
    PrintMessage("    and write results to an output file.\n");
    PrintMessage("4 - Manually enter Sex, Race and Year of Birth Values\n");
    PrintMessage("    and write results to the screen only.\n");
    PrintMessage("(Please enter 1 to 4):\n");
    const int option =
        AskChoice<9>(4, "\n\"%s\" - Invalid Input.\nPlease enter a value 1 through 4:\n");

    std::string inputFile, outputFile;
    if (option == 1 || option == 2) {
        inputFile = AskFileName(
            "\nSpecify input filename (100 char max). Leave empty to use "
            "default ./data/test_input_rows.txt filename:\n",
            "./data/test_input_rows.txt");
    }
    if (option == 1 || option == 3) {
        outputFile = AskFileName(
            "Specify an output filename (100 char max). Leave empty to use "
            "default ./test.out filename:\n",
            "./test.out");
    }
    // Opened before the format question, so that a name that cannot be written is reported without
    // asking further. Option 1 hands its name to RunSimulation instead, and output.file stays
    // null.
    if (option == 3) {
        output.path = outputFile;
        output.file.reset(std::fopen(outputFile.c_str(), "w"));
        if (!output.file) {
            PrintError("Output File %s could not be opened for writing.\n", outputFile.c_str());
            return false;
        }
    }

    PrintMessage("\nOutput Format Options:\n");
    PrintMessage("1 - Write the output as a comma-delimited data string.\n");
    PrintMessage("2 - Write the output as plain text.\n");
    PrintMessage("3 - Write the output in a timeline-style format.\n");
    PrintMessage("(Please enter 1 to 3):\n");
    const int outputType =
        AskChoice<3>(3, "\n\"%s\" - Invalid Input.\nPlease enter a value 1 through 3:\n");

    // `simulator` refers to the pointer in RunInterface, so the engine outlives this function and
    // is destroyed when RunInterface returns.
    simulator.reset(BuildFrontEndSimulator(tables, initSeed, cessSeed, mortSeed, indivSeed,
                                           static_cast<short>(outputType), cessationYear));
    if (option == 1) {
        PrintMessage("\n\n");
        simulator->RunSimulation(inputFile.c_str(), outputFile.c_str());
    } else if (option == 2) {
        PrintMessage("\n\n");
        // RunSimulation takes its output by name, so option 2 gives it the path of a temporary
        // file and shows the contents once the run has returned.
        ConsoleResultFile screen;
        simulator->RunSimulation(inputFile.c_str(), screen.path());
        screen.ForwardToConsole();
    } else {
        // Null tells RunManualEntries to show results on the screen: option 3 passes its open
        // file, option 4 passes null.
        RunManualEntries(*simulator, option == 3 ? output.file.get() : nullptr, output.path);
    }
    PrintMessage("Simulations complete\nPress \"Enter\" to close this window\n");
    platform::Flush(platform::Stream::Out);
    std::getchar();
    return true;
}

}  // namespace

int RunInterface() {
    DialogueOutput output;
    std::unique_ptr<Smoking_Simulator> simulator;
    // Starts as false, so each exception below leads to exit code 1 without setting anything.
    bool completed = false;
    try {
        completed = Dialogue(output, simulator);
    } catch (InputClosed&) {
        // GetInput has reported it; nothing more can be asked.
    } catch (SimException& e) {
        PrintError("Internal error occurred\n");
        PrintError("Error : '%s'\n", e.GetMessage());
        // Waits for the user so that the message can be read before a console window closes. The
        // InputClosed branch has no such wait, because there is no input left to wait for.
        std::getchar();
    } catch (...) {
        PrintError("Unknown Error Occurred\n");
        std::getchar();
    }
    // release() gives up ownership, so the FilePtr does not close the same handle again on return.
    // Closing by hand also yields the error code, which a destructor could not report.
    const int closeError = platform::CloseFile(output.file.release());
    // After a dialogue that did not complete, a close error is not reported separately: the exit
    // code is 1 already.
    if (closeError != 0 && completed) {
        PrintError("Problem writing output file %s: %s.\n", output.path.c_str(),
                   platform::ErrorText(closeError).c_str());
        completed = false;
    }
    platform::Flush(platform::Stream::Out);
    return completed ? 0 : 1;
}
