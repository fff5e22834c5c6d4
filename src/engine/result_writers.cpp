// Writers of one person's result in the simulator's output format: text block,
// timeline chart and XML element (the data line has its own file).
#include <cstdarg>
#include <cstdio>

#include "engine/person_record.h"

namespace {

// Nothing sets an intensity probability any more; the line keeps its place.
constexpr double kIntensityProbability = 0.0;

// The three writers below call this first. WriteToFile skips a null stream without a word, so
// without this check a person's result would vanish with no error.
void RequireStream(FILE* stream, const char* writer) {
    if (stream == nullptr) {
        throw SimException(writer, "Supplied output File is not open for writing.", GENERAL_ERROR);
    }
}

// Collects the characters of the timeline chart and writes them in chunks.
class ChartLine {
  public:
    ChartLine(FILE* stream, short deathAge) : stream_(stream), deathAge_(deathAge) {}
    // A chart seldom ends exactly on a full chunk, so the remainder is written here.
    ~ChartLine() { Flush(); }
    ChartLine(const ChartLine&) = delete;
    ChartLine& operator=(const ChartLine&) = delete;

    // The character for age j, or X at the age of death.
    void Mark(int j, char c) {
        // A person still alive has a negative deathAge_, which equals no j because the marked ages
        // are never below 0. After an X the caller's characters go on: death does not shorten the
        // chart.
        chunk_[used_++] = (j == deathAge_) ? 'X' : c;
        // Flushing at 256 characters puts used_ back to 0 before the next mark. The terminator
        // written in Flush then lands at index 256 at the latest, the one spare element of chunk_.
        if (used_ == kChunk) Flush();
    }

  private:
    static constexpr int kChunk = 256;
    void Flush() {
        if (used_ == 0) return;
        chunk_[used_] = '\0';
        WriteToFile(stream_, "%s", chunk_);
        used_ = 0;
    }
    FILE* stream_;
    short deathAge_;
    int used_ = 0;
    char chunk_[kChunk + 1];
};

}  // namespace

// The result of vfprintf is not passed on, so a failed write shows only in the stream's own error
// state. Callers that care must look there afterwards, as RunPersons does after each person.
void WriteToFile(FILE* stream, const char* format, ...) {
    if (stream == nullptr) return;
    va_list args;
    va_start(args, format);
    std::vfprintf(stream, format, args);
    va_end(args);
}

void Smoking_Simulator::WriteToStream(FILE* stream) {
    WithCallPath("WriteToStream(FILE *pOutStream)", [&] {
        // Type 1, the value Init sets, has no case of its own and takes the default branch to the
        // data line. SetOutputType admits only 1 to 4.
        switch (giOutputType) {
            case 2:
                WriteAsText(stream);
                break;
            case 3:
                WriteAsTimeline(stream);
                break;
            case 4:
                WriteAsXML(stream);
                break;
            default:
                WriteAsData(stream);
                break;
        }
    });
}

void Smoking_Simulator::WriteAsText(FILE* stream) {
    RequireStream(stream, "WriteAsText(FILE *)");
    const CodeLabel race(sRACE_LABELS, gwRace);
    const CodeLabel sex(sSEX_LABELS, gwSex);
    WriteToFile(stream, "========================================================\n");
    WriteToFile(stream, " Race:            %s\n", race.Text());
    WriteToFile(stream, " Sex:             %s\n", sex.Text());
    WriteToFile(stream, " Year Of Birth:   %d\n", gwYOB);
    // A negative age stands for an event that did not happen. Cessation is looked at only for a
    // person who started, so a never-smoker gets no cessation line at all.
    if (gwInitAge < 0) {
        WriteToFile(stream, " Initiation Age:  Person Never Initiated Smoking.\n");
    } else {
        WriteToFile(stream, " Initiation Age:  %d\n", gwInitAge);
        if (gwCessAge < 0) {
            WriteToFile(stream, " Cessation Age:   Person Never Quit Smoking.\n");
        } else {
            WriteToFile(stream, " Cessation Age:   %d\n", gwCessAge);
        }
    }
    if (gwDeathAge < 0) {
        WriteToFile(stream, " Age At Death:    Person alive through %d.\n", wSIM_CUTOFF_YEAR);
    } else {
        WriteToFile(stream, " Age At Death:    %d\n", gwDeathAge);
    }
    if (gwInitAge >= 0) {
        // This text ends without a line break, so the intensity probability follows on the same
        // output line. Adding one would change the output format.
        WriteToFile(stream, " People are not put into a smoker category for life in VLM v2.0.");
        WriteToFile(stream, " Intensity Probability : %f .\n", kIntensityProbability);
        WriteToFile(stream, " Age        Cigarettes per day\n");
        const int listed = ListedSmokingYears(*this);
        for (int i = 0; i < listed; ++i) {
            // Entry i of gdCPDByAge belongs to age gwInitAge + i, not to age i: with initiation at
            // 17, entry 3 is printed for age 20.
            WriteToFile(stream, " %d         %f\n", gwInitAge + i, gdCPDByAge[i]);
        }
    }
}

void Smoking_Simulator::WriteAsTimeline(FILE* stream) {
    RequireStream(stream, "WriteAsTimeline(FILE *)");
    const CodeLabel race(sRACE_LABELS, gwRace);
    const CodeLabel sex(sSEX_LABELS, gwSex);
    // Each event takes one field, with "-" where it did not happen, so the line keeps the same
    // number of fields. Initiation at 18, no cessation and death at 70 give "18 - 70".
    WriteToFile(stream, "Hist !%s %s %d ", race.Initial(), sex.Initial(), gwYOB);
    if (gwInitAge < 0) {
        WriteToFile(stream, "- - ");
    } else if (gwCessAge < 0) {
        WriteToFile(stream, "%d - ", gwInitAge);
    } else {
        WriteToFile(stream, "%d %d ", gwInitAge, gwCessAge);
    }
    if (gwDeathAge < 0) {
        WriteToFile(stream, "-\n");
    } else {
        WriteToFile(stream, "%d\n", gwDeathAge);
    }
    WriteToFile(stream, "Age  !");
    for (int i = 0; i < 17; ++i) WriteToFile(stream, "----+");
    // The year, a space and this character fill six columns, as "Age  !" does above, so a mark for
    // age 1 falls under the first dash of the ruler and age 5 under the first "+". The sixth
    // column stands for age 0, which is why a death at 0 puts its X here.
    WriteToFile(stream, gwDeathAge == 0 ? "\n%4d X" : "\n%4d !", gwYOB);

    // With the cutoff at 2200, a person born in 1950 is charted up to age 250. A birth year at or
    // after the cutoff gives 0 or less, and a never-smoker's loop then marks nothing.
    const int lastAge = wSIM_CUTOFF_YEAR - gwYOB;
    {
        // The enclosing braces matter: the chart's destructor writes the last partial chunk.
        // Without them it would run at the end of the function, after the closing "!" and the
        // cutoff year.
        ChartLine chart(stream, gwDeathAge);
        if (gwInitAge < 0) {
            for (int j = 1; j <= lastAge; ++j) chart.Mark(j, '-');
        } else {
            // The smoking run starts at the initiation age itself, also at age 0.
            const bool quit = gwCessAge >= 0;
            for (int j = 1; j < gwInitAge; ++j) chart.Mark(j, '-');
            // The cessation age is the first year marked 'q', not the last marked 's'. Initiation
            // at 20 and cessation at 30 give '-' for 1 to 19, 's' for 20 to 29 and 'q' from 30 on.
            // Equal ages give no 's'.
            const int lastSmoking = quit ? gwCessAge - 1 : lastAge;
            for (int j = gwInitAge; j <= lastSmoking; ++j) chart.Mark(j, 's');
            if (quit) {
                for (int j = gwCessAge; j <= lastAge; ++j) chart.Mark(j, 'q');
            }
        }
    }
    WriteToFile(stream, "!%d\n", wSIM_CUTOFF_YEAR);
    WriteToFile(stream,
                "!The average cigarettes smoked per day by age is not available with this type "
                "of output\n");
}

void Smoking_Simulator::WriteAsXML(FILE* stream) {
    RequireStream(stream, "WriteAsXML(FILE *)");
    WriteToFile(stream, "<RESULT>\n");
    // Unlike the text and timeline forms, the three ages are written as stored, so an event that
    // did not happen appears as its negative value.
    WriteToFile(stream, "<INITIATION_AGE>\n%d\n</INITIATION_AGE>\n", gwInitAge);
    WriteToFile(stream, "<CESSATION_AGE>\n%d\n</CESSATION_AGE>\n", gwCessAge);
    WriteToFile(stream, "<MORTALITY_AGE>\n%d\n</MORTALITY_AGE>\n", gwDeathAge);
    // A never-smoker's result has no SMOKING_HIST element at all, not an empty one, so whoever
    // reads the output must treat it as optional.
    if (gwInitAge >= 0) {
        WriteToFile(stream, "<SMOKING_HIST>\n");
        WriteToFile(stream, "<INTENSITY>\n");
        WriteToFile(stream, "Not applicable in VLM v2\n");
        WriteToFile(stream, "</INTENSITY>\n");
        WriteToFile(stream, "<AGE_CPD_COUNT>\n%d\n</AGE_CPD_COUNT>\n", SmokingYears(*this));
        const int listed = ListedSmokingYears(*this);
        for (int i = 0; i < listed; ++i) {
            WriteToFile(stream, "<AGE_CPD>\n");
            WriteToFile(stream, "<AGE>\n%d\n</AGE>\n", gwInitAge + i);
            WriteToFile(stream, "<CPD>\n%f\n</CPD>\n", gdCPDByAge[i]);
            WriteToFile(stream, "</AGE_CPD>\n");
        }
        WriteToFile(stream, "</SMOKING_HIST>\n");
    }
    WriteToFile(stream, "</RESULT>\n");
}
