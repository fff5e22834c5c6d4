// Line reading shared by the table loaders: layout choice, bounded line buffers,
// comma splitting in the manner of strtok, CSV header and legacy preamble rules.
// Every fault is a SimException with call path "Error" naming the file and line.
#ifndef VELMORA_ENGINE_TABLE_FILE_H
#define VELMORA_ENGINE_TABLE_FILE_H

#include <cstdio>
#include <initializer_list>
#include <vector>

namespace table_io {

constexpr int kTableLineBuffer = 3000;
constexpr int kMortalityLineBuffer = 1001;

// Tables above this many cells are refused: their strides would not fit 32 bits
// long before, and no real table comes near it.
constexpr long long kMaxTableCells = 1LL << 27;

// True when `path` ends in a dot and the letters C, S, V in any case.
bool IsCsvPath(const char* path);

// One open table file; the file is closed when the object goes away, so every
// error path of a loader releases it.
class TableFile {
  public:
    // Opens `path` (binary mode for CSV, text mode otherwise). Check IsOpen().
    TableFile(const char* path, bool binary, int bufferSize);
    ~TableFile();
    TableFile(const TableFile&) = delete;
    TableFile& operator=(const TableFile&) = delete;

    bool IsOpen() const { return file_ != nullptr; }
    const char* Path() const { return path_; }

    // Reads the next line and cuts it at the first CR or LF; false at end of file.
    // A line that does not fit the buffer is an error, never split in two.
    bool ReadLine();
    // As ReadLine, but passes over blank lines (empty or only blanks and tabs); a
    // read error, unlike the end of the file, is an error.
    bool ReadNonBlankLine();
    // Passes over one line of free text, whatever its length; false at end of file.
    bool SkipLine();

    // Text of the last line read (writable: the field splitter cuts it in place).
    char* Text() { return buffer_.data(); }
    // Number of the last line read, counted from 1 over the whole file.
    long LineNumber() const { return lineNumber_; }

    // Remembers the position after the current line and returns to it later.
    void Mark();
    void ReturnToMark();

  private:
    std::FILE* file_;
    const char* path_;
    std::vector<char> buffer_;
    long lineNumber_ = 0;
    std::fpos_t mark_{};
    long markLine_ = 0;
};

// Splits a line at commas (or another separator) the way strtok does: runs of
// separators are one, leading ones are skipped, so an empty field never appears.
class FieldSplitter {
  public:
    explicit FieldSplitter(char* text, char separator = ',')
        : next_(text), separators_{separator, '\0'} {}
    // The next field, or nullptr when the line has no more.
    char* Next();
    int Count() const { return count_; }

  private:
    char* next_;
    char separators_[2];
    int count_ = 0;
};

// The fields of one data row (the last line read), `required` of which must be present.
class RowFields {
  public:
    RowFields(TableFile& file, int required, char separator = ',')
        : file_(file), split_(file.Text(), separator), required_(required) {}
    // The next field; a missing one is an error naming the file and the line.
    const char* Next();
    long NextLong();
    double NextDouble();

  private:
    TableFile& file_;
    FieldSplitter split_;
    int required_;
};

// atoi/atol and atof semantics: leading number only, 0 when there is none. An
// integer beyond the range of int saturates instead of wrapping, so sums and
// differences of two of them never overflow a long long.
long ToLong(const char* text);
double ToDouble(const char* text);

// Reads the header line of a CSV file, passing over a UTF-8 byte-order mark, and
// returns its text.
char* ReadCsvHeader(TableFile& file);
// Checks the first header field: true for RACE, false for SEX (any case), else error.
bool HeaderStartsWithRace(const char* path, const char* firstField);

// Reads line 1 of a legacy file and returns the number it names (the line of the
// dimensions); a missing number reads as 0.
long ReadDimensionsLineNumber(TableFile& file);
// Passes over lines 2 .. line-1; false when the file ends first.
bool SkipToLine(TableFile& file, long line);
// Reads the dimensions line itself.
void ReadDimensionsLine(TableFile& file);

// Refuses a value that the engine cannot hold (for example a year that does not
// fit its 16-bit fields).
void CheckRange(const char* path, const char* what, long long value, long long low, long long high);
// Refuses dimensions whose table would be absurdly large (and its strides overflow).
long long CheckedCells(const char* path, std::initializer_list<long long> dimensions);

}  // namespace table_io

#endif
