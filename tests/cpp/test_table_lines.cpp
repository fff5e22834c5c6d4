// Lines of table files read through the window reader, against a reader that
// takes each line with fgets from a buffer of the same size: the same texts,
// line numbers and refusals, for random files full of the bytes that matter
// (CR, LF, NUL) and of lines right around the length limit.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

#include "engine/sim_exception.h"
#include "engine/table_file.h"
#include "output_capture.h"
#include "scratch_root.h"

namespace {

// The stdio reader: each line as fgets takes it, with the same verdicts on
// NUL bytes and on lines that do not fit.
class FgetsLines {
  public:
    FgetsLines(const char* path, int size) : file_(std::fopen(path, "rb")), buffer_(size, '\0') {}
    ~FgetsLines() { std::fclose(file_); }

    std::string ReadLine() {
        char* text = buffer_.data();
        const int size = static_cast<int>(buffer_.size());
        if (std::fgets(text, size, file_) == nullptr) return "end";
        ++line_;
        const std::size_t length = std::strlen(text);
        const bool ended = length > 0 && text[length - 1] == '\n';
        if (!ended && !std::feof(file_)) {
            if (length + 1 < buffer_.size()) return "NUL at line " + std::to_string(line_);
            int next = std::fgetc(file_);
            if (next == '\r') next = std::fgetc(file_);
            if (next != '\n' && next != EOF) return "too long at line " + std::to_string(line_);
        }
        text[std::strcspn(text, "\r\n")] = '\0';
        return std::to_string(line_) + ": " + text;
    }

    std::string SkipLine() {
        int c = std::fgetc(file_);
        if (c == EOF) return "end";
        while (c != '\n' && c != EOF) c = std::fgetc(file_);
        return "skipped " + std::to_string(++line_);
    }

    void Mark() {
        std::fgetpos(file_, &mark_);
        markLine_ = line_;
    }
    void ReturnToMark() {
        std::clearerr(file_);
        std::fsetpos(file_, &mark_);
        line_ = markLine_;
    }

  private:
    std::FILE* file_;
    std::vector<char> buffer_;
    long line_ = 0;
    std::fpos_t mark_{};
    long markLine_ = 0;
};

// The same outcomes from a TableFile.
std::string Outcome(const SimException& e) {
    const std::string message = e.GetMessage();
    const std::string line = message.substr(5, message.find(' ', 5) - 5);  // "Line N of ..."
    if (message.find("NUL character") != std::string::npos) return "NUL at line " + line;
    if (message.find("longer than") != std::string::npos) return "too long at line " + line;
    return message;
}

std::string ReadLine(table_io::TableFile& file) {
    try {
        if (!file.ReadLine()) return "end";
        return std::to_string(file.LineNumber()) + ": " + file.Text();
    } catch (const SimException& e) {
        return Outcome(e);
    }
}

std::string SkipLine(table_io::TableFile& file) {
    if (!file.SkipLine()) return "end";
    return "skipped " + std::to_string(file.LineNumber());
}

// Random bytes, mostly letters, with CR, LF, NUL and CR LF sprinkled in, and
// runs of letters of about the line limit.
std::string RandomContent(std::mt19937_64& gen, int size) {
    std::string content;
    const int pieces = static_cast<int>(gen() % 40);
    for (int p = 0; p < pieces; ++p) {
        switch (gen() % 8) {
            case 0:
                content += '\n';
                break;
            case 1:
                content += "\r\n";
                break;
            case 2:
                content += '\r';
                break;
            case 3:
                if (gen() % 4 == 0) content += '\0';
                break;
            default: {
                const int run = static_cast<int>(gen() % 3 == 0 ? size - 3 + gen() % 5 : gen() % 6);
                for (int i = 0; i < run; ++i) content += static_cast<char>('a' + gen() % 26);
            }
        }
    }
    return content;
}

void WriteFile(const std::string& path, const std::string& content) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(content.data(), 1, content.size(), f);
    std::fclose(f);
}

TEST(TableLines, ReadAsFgetsReadsThem) {
    ConsoleCapture quiet;  // each refusal also warns
    const std::string path = (test_support::ScratchRoot::Path() / "lines.csv").string();
    std::mt19937_64 gen(1234u);
    for (int trial = 0; trial < 3000; ++trial) {
        const int size = trial % 3 == 0 ? 3 : static_cast<int>(4 + gen() % 12);
        const std::string content = RandomContent(gen, size);
        WriteFile(path, content);
        FgetsLines expected(path.c_str(), size);
        table_io::TableFile file(path.c_str(), true, size);
        bool marked = false;
        for (int step = 0; step < 60; ++step) {
            const unsigned op = gen() % 10;
            std::string want, got;
            if (op == 0) {
                want = expected.SkipLine();
                got = SkipLine(file);
            } else if (op == 1) {
                expected.Mark();
                file.Mark();
                marked = true;
                continue;
            } else if (op == 2 && marked) {
                expected.ReturnToMark();
                file.ReturnToMark();
                continue;
            } else {
                want = expected.ReadLine();
                got = ReadLine(file);
            }
            ASSERT_EQ(got, want) << "trial " << trial << ", size " << size << ", step " << step;
            if (want == "end" || want.rfind("NUL", 0) == 0 || want.rfind("too long", 0) == 0) {
                break;
            }
        }
    }
}

// Lines at the limit, each after a first line of about 64 KiB (passed over)
// whose length moves them across the end of the reader's first block, one
// byte at a time.
TEST(TableLines, LinesAtTheLimitAcrossTheEndOfABlock) {
    ConsoleCapture quiet;
    const std::string path = (test_support::ScratchRoot::Path() / "block.csv").string();
    for (const int size : {4, 9}) {
        const std::string full(static_cast<std::size_t>(size - 1), 'f');
        const std::string endings[] = {full + "\r\n", full + "\n", full + "g\n", full + "\rh\n",
                                       full + "\r"};
        for (const std::string& ending : endings) {
            for (int filler = 65536 - 16; filler <= 65536 + 32; ++filler) {
                const std::string content =
                    std::string(static_cast<std::size_t>(filler), 'z') + "\nab\n" + ending + "cd\n";
                WriteFile(path, content);
                FgetsLines expected(path.c_str(), size);
                table_io::TableFile file(path.c_str(), true, size);
                ASSERT_EQ(SkipLine(file), expected.SkipLine());
                for (int line = 0; line < 4; ++line) {
                    const std::string want = expected.ReadLine();
                    ASSERT_EQ(ReadLine(file), want) << "size " << size << ", filler " << filler;
                    if (want.find(':') == std::string::npos) break;
                }
            }
        }
    }
}

// A pipe is read a line at a time, with the same lines and verdicts.
TEST(TableLines, PipeGivesTheLinesOfTheFile) {
    ConsoleCapture quiet;
    const std::string file = (test_support::ScratchRoot::Path() / "piped.csv").string();
    const std::string fifo = (test_support::ScratchRoot::Path() / "pipe").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::mt19937_64 gen(99u);
    for (int trial = 0; trial < 200; ++trial) {
        const int size = static_cast<int>(4 + gen() % 12);
        const std::string content = RandomContent(gen, size);
        WriteFile(file, content);
        std::thread writer([&] {
            std::FILE* f = std::fopen(fifo.c_str(), "wb");
            std::fwrite(content.data(), 1, content.size(), f);
            std::fclose(f);
        });
        std::vector<std::string> fromPipe, fromFile;
        {
            table_io::TableFile piped(fifo.c_str(), true, size);
            for (;;) {
                fromPipe.push_back(ReadLine(piped));
                if (fromPipe.back().find(':') == std::string::npos) break;
            }
            // The writer's end is read to its end, so that it never blocks.
            while (piped.SkipLine()) continue;
        }
        writer.join();
        table_io::TableFile plain(file.c_str(), true, size);
        for (;;) {
            fromFile.push_back(ReadLine(plain));
            if (fromFile.back().find(':') == std::string::npos) break;
        }
        ASSERT_EQ(fromPipe, fromFile) << "trial " << trial;
    }
}

}  // namespace
