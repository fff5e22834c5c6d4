/*
 * Compares the simulator's four output formats, character by character where practical, with
 * expected text built here. The fixture writes a person's state straight into the simulator's
 * public fields, so no simulation runs and the results depend only on the writers. A test sets a
 * person, then asks for one or more formats, which are captured through a temporary FILE stream
 * and returned as a string. The last test covers the error path, where a null stream must raise an
 * exception that names the calls it passed through.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/smoking_simulator.h"
#include "output_capture.h"
#include "scripted_rng.h"
#include "table_builder.h"

namespace {

// Seventeen groups of five characters make a ruler of 85 columns, fixed in length whatever the
// birth year of the person charted.
const std::string kChartRuler = "Age  !" + [] {
    std::string r;
    for (int i = 0; i < 17; ++i) r += "----+";
    return r;
}();
const std::string kChartEnd =
    "!2200\n!The average cigarettes smoked per day by age is not available with this type of "
    "output\n";

// A simulator whose person state each test sets by hand.
class Writers : public ::testing::Test {
  protected:
    // Members are built in declaration order, so tables_ must stay declared before sim_, which is
    // made from it and is also destroyed before it.
    Writers() : sim_(tables_.Simulator(new ScriptedRNG())) {}

    void Person(short race, short sex, short yob, short init, short cess, short death,
                const std::vector<double>& cpd = {}) {
        sim_->gwRace = race;
        sim_->gwSex = sex;
        sim_->gwYOB = yob;
        sim_->gwInitAge = init;
        sim_->gwCessAge = cess;
        sim_->gwDeathAge = death;
        // Entry i is the amount smoked at age init + i: the quitter's 10, 20, 20 belong to ages
        // 15, 16 and 17. Entries past the end of the list keep what an earlier call stored, so a
        // test must supply a value for each age it expects to see printed.
        for (std::size_t i = 0; i < cpd.size(); ++i) sim_->gdCPDByAge[i] = cpd[i];
        sim_->gpCPDByAge = sim_->gdCPDByAge;
    }
    // The never-smoker and the quitter of the data-line examples.
    void NeverSmoker() { Person(0, 1, 1950, -999, -999, 85); }
    void Quitter() { Person(1, 0, 1960, 15, 17, 70, {10.0, 20.0, 20.0}); }

    // The type picks the writer inside WriteToStream: 1 gives the data line, 2 the text report, 3
    // the timeline and 4 the XML. It stays set on the simulator, so it is set again before each
    // write.
    std::string Written(short outputType) {
        sim_->SetOutputType(outputType);
        return WrittenTo([&](FILE* f) { sim_->WriteToStream(f); });
    }

    TableBuilder tables_;
    std::unique_ptr<Smoking_Simulator> sim_;
};

TEST_F(Writers, DataLinesOfTheExamples) {
    NeverSmoker();
    EXPECT_EQ(Written(1), "0;1;1950;-999;-999;85;\n");
    Quitter();
    EXPECT_EQ(Written(1), "1;0;1960;15;17;70;15;10.00;16;20.00;17;20.00;\n");
}

TEST_F(Writers, DataLineRoundsHalfAwayAtTheThirdDecimal) {
    // The expected texts fit adding a half to the value in hundredths and cutting off the
    // fraction. 0.125 gives 12.5 + 0.5 = 13, so "0.13", where printf rounding half to even would
    // give "0.12". 1.005 lies just below its decimal value in binary and stays at "1.00". For
    // -10.0 the sum is -999.5, which cuts to -999 and prints as "-9.99".
    const struct {
        double cpd;
        const char* text;
    } cases[] = {{3.0, "3.00"},   {1.115, "1.12"},  {0.125, "0.13"},  {1.005, "1.00"},
                 {0.285, "0.28"}, {0.005, "0.01"},  {0.004, "0.00"},  {123.456, "123.46"},
                 {0.0, "0.00"},   {-10.0, "-9.99"}, {59.999, "60.00"}};
    for (const auto& c : cases) {
        // Equal initiation and cessation ages limit the line to a single age and amount, so only
        // the rounding varies between cases.
        Person(0, 0, 1950, 20, 20, -999, {c.cpd});
        EXPECT_EQ(Written(1), std::string("0;0;1950;20;20;-999;20;") + c.text + ";\n") << c.cpd;
    }
}

TEST_F(Writers, NeverSmokerInEveryFormat) {
    NeverSmoker();
    EXPECT_EQ(Written(2),
              "========================================================\n"
              " Race:            All Races\n"
              " Sex:             Female\n"
              " Year Of Birth:   1950\n"
              " Initiation Age:  Person Never Initiated Smoking.\n"
              " Age At Death:    85\n");
    // One character per year from 1950 to 2200 gives 250. The first character stands for age 1,
    // not age 0, so age 85 sits at index 84.
    std::string chart(250, '-');
    chart[85 - 1] = 'X';
    EXPECT_EQ(Written(3), "Hist !A F 1950 - - 85\n" + kChartRuler + "\n1950 !" + chart + kChartEnd);
    EXPECT_EQ(Written(4),
              "<RESULT>\n"
              "<INITIATION_AGE>\n-999\n</INITIATION_AGE>\n"
              "<CESSATION_AGE>\n-999\n</CESSATION_AGE>\n"
              "<MORTALITY_AGE>\n85\n</MORTALITY_AGE>\n"
              "</RESULT>\n");
}

TEST_F(Writers, QuitterInEveryFormat) {
    Quitter();
    EXPECT_EQ(Written(2),
              "========================================================\n"
              " Race:            White\n"
              " Sex:             Male\n"
              " Year Of Birth:   1960\n"
              " Initiation Age:  15\n"
              " Cessation Age:   17\n"
              " Age At Death:    70\n"
              " People are not put into a smoker category for life in VLM v2.0. Intensity "
              "Probability : 0.000000 .\n"
              " Age        Cigarettes per day\n"
              " 15         10.000000\n"
              " 16         20.000000\n"
              " 17         20.000000\n");
    // Ages 1 to 14 are '-', 15 and 16 are 's', and from the cessation age 17 onwards the mark is
    // 'q'. The total is 2200 - 1960 = 240 characters. Death at 70 replaces one 'q', and the run
    // goes on after it up to the cutoff.
    std::string chart = std::string(14, '-') + "ss" + std::string(240 - 16, 'q');
    chart[70 - 1] = 'X';
    EXPECT_EQ(Written(3),
              "Hist !W M 1960 15 17 70\n" + kChartRuler + "\n1960 !" + chart + kChartEnd);
    std::string ages;
    const char* cpd[] = {"10.000000", "20.000000", "20.000000"};
    for (int i = 0; i < 3; ++i) {
        ages += "<AGE_CPD>\n<AGE>\n" + std::to_string(15 + i) + "\n</AGE>\n<CPD>\n" + cpd[i] +
                "\n</CPD>\n</AGE_CPD>\n";
    }
    EXPECT_EQ(Written(4),
              "<RESULT>\n"
              "<INITIATION_AGE>\n15\n</INITIATION_AGE>\n"
              "<CESSATION_AGE>\n17\n</CESSATION_AGE>\n"
              "<MORTALITY_AGE>\n70\n</MORTALITY_AGE>\n"
              "<SMOKING_HIST>\n<INTENSITY>\nNot applicable in VLM v2\n</INTENSITY>\n"
              "<AGE_CPD_COUNT>\n3\n</AGE_CPD_COUNT>\n" +
                  ages + "</SMOKING_HIST>\n</RESULT>\n");
}

std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    // The search resumes one character after the last match, so overlapping matches would count
    // too. The patterns used below cannot overlap themselves.
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++n;
    }
    return n;
}

TEST_F(Writers, NeverQuitterAliveAtTheCutoffListsAgesUpTo99) {
    // A hundred entries cover more than the 85 ages from 15 to 99 that the writers list, so each
    // amount printed is a value set here.
    Person(0, 0, 1950, 15, -999, -999, std::vector<double>(100, 30.0));
    const std::string data = Written(1);
    EXPECT_EQ(data.substr(0, 31), "0;0;1950;15;-999;-999;15;30.00;");
    // Six leading fields end in a semicolon each, followed by an age and an amount for each of 85
    // ages: 6 + 170 = 176.
    EXPECT_EQ(Count(data, ";"), 6u + 2u * 85u);
    EXPECT_EQ(data.substr(data.size() - 11), ";99;30.00;\n");

    const std::string text = Written(2);
    EXPECT_NE(text.find(" Cessation Age:   Person Never Quit Smoking.\n"), std::string::npos);
    EXPECT_NE(text.find(" Age At Death:    Person alive through 2200.\n"), std::string::npos);
    EXPECT_EQ(Count(text, "         30.000000\n"), 85u);
    EXPECT_NE(text.find(" 99         30.000000\n"), std::string::npos);

    const std::string xml = Written(4);
    EXPECT_NE(xml.find("<AGE_CPD_COUNT>\n236\n</AGE_CPD_COUNT>\n"), std::string::npos);
    EXPECT_EQ(Count(xml, "<AGE_CPD>\n"), 85u);

    const std::string chart = Written(3);
    EXPECT_EQ(chart.substr(0, 22), "Hist !A M 1950 15 - -\n");
    EXPECT_EQ(chart.find('X'), std::string::npos);
    // Unlike the age lists, the chart does not stop at 99: 14 dashes and 236 's' fill the 250
    // years up to 2200.
    EXPECT_NE(chart.find("\n1950 !" + std::string(14, '-') + std::string(236, 's') + "!2200\n"),
              std::string::npos);
}

TEST_F(Writers, TimelineHasOneCharacterPerAgeUpToTheCutoff) {
    Person(0, 0, 2000, -999, -999, -999);
    EXPECT_EQ(Written(3), "Hist !A M 2000 - - -\n" + kChartRuler + "\n2000 !" +
                              std::string(200, '-') + kChartEnd);
    // Death at age 0 marks the year itself.
    Person(0, 0, 2000, -999, -999, 0);
    // Age 0 has no column of its own, so the 'X' takes the place of the '!' after the year and the
    // 200 dashes remain.
    EXPECT_EQ(Written(3), "Hist !A M 2000 - - 0\n" + kChartRuler + "\n2000 X" +
                              std::string(200, '-') + kChartEnd);
    // The smoking run starts at the initiation age itself: age 0 adds a character.
    Person(0, 0, 2000, 0, -999, -999, {3.0});
    EXPECT_EQ(Written(3), "Hist !A M 2000 0 - -\n" + kChartRuler + "\n2000 !" +
                              std::string(201, 's') + kChartEnd);
}

TEST_F(Writers, CodesWithoutLabelsAreShownAsNumbers) {
    // Race 2 and sex 3 have no label, so the raw number must appear in both the text report and
    // the chart heading instead of a blank or a wrong letter.
    Person(2, 3, 1950, -999, -999, 85);
    const std::string text = Written(2);
    EXPECT_NE(text.find(" Race:            2\n Sex:             3\n"), std::string::npos);
    EXPECT_EQ(Written(3).substr(0, 21), "Hist !2 3 1950 - - 85");
    Person(1, 1, 1950, -999, -999, 85);
    EXPECT_EQ(Written(3).substr(0, 21), "Hist !W F 1950 - - 85");
}

TEST_F(Writers, ANullStreamIsAnErrorAndNothingElse) {
    ConsoleCapture console;
    Quitter();
    // There is no assertion here because returning normally is the requirement: an exception from
    // this call would fail the test, whereas the Writers methods below must throw.
    WriteToFile(nullptr, "%d", 1);
    const struct {
        std::function<void()> write;
        const char* callPath;
    } cases[] = {
        {[&] { sim_->WriteAsData(nullptr); }, "WriteAsData(FILE *)"},
        {[&] { sim_->WriteAsText(nullptr); }, "WriteAsText(FILE *)"},
        {[&] { sim_->WriteAsTimeline(nullptr); }, "WriteAsTimeline(FILE *)"},
        {[&] { sim_->WriteAsXML(nullptr); }, "WriteAsXML(FILE *)"},
        {[&] {
             sim_->SetOutputType(1);
             sim_->WriteToStream(nullptr);
         },
         "WriteAsData(FILE *)|WriteToStream(FILE *pOutStream)"},
        {[&] {
             sim_->SetOutputType(4);
             sim_->WriteToStream(nullptr);
         },
         "WriteAsXML(FILE *)|WriteToStream(FILE *pOutStream)"},
    };
    for (const auto& c : cases) {
        try {
            c.write();
            // Reached only when the call returns without throwing. An exception of another type is
            // not caught here and fails the test through the framework.
            ADD_FAILURE() << c.callPath;
        } catch (const SimException& e) {
            EXPECT_STREQ(e.GetCallPath(), c.callPath);
            EXPECT_STREQ(e.GetMessage(), "Supplied output File is not open for writing.");
            EXPECT_EQ(e.GetType(), GENERAL_ERROR);
        }
    }
}

}  // namespace
