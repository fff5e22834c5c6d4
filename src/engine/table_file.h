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

// Room for one field of a data row when its line buffer is sized from the
// header: the shortest text that reads back to a double has at most 24
// characters ("-2.2250738585072014e-308"), a code at most 11; its comma and a
// margin come on top.
constexpr int kFieldRoom = 32;

// The line buffer for the data rows of a table whose rows have `fields` fields
// (codes and cells): kTableLineBuffer, or more when that many fields written in
// full need more. Field counts come from the engine's 16-bit dimensions; the
// buffer is capped at what twice their limit needs (about two megabytes).
int DataLineBuffer(long long fields);

// Tables above this many cells are refused: their strides would not fit 32 bits
// long before, and no real table comes near it.
constexpr long long kDefaultMaxTableCells = 1LL << 27;

// The process-wide limit on the cells of one table (kDefaultMaxTableCells unless
// lowered, as the fuzz targets do so that a few bytes cannot ask for a gigabyte).
long long MaxTableCells();
// Sets the limit; values below 1 restore the default.
void SetMaxTableCells(long long cells);

// Below that limit, a table of more than this many cells must come from a
// file of at least one byte per kCellsPerFileByte cells. A row holds a cell in
// two bytes at best; tables rightly have cells no row fills (the mortality years
// up to 2300, rows left out), but not a thousand times more than the file could
// fill: a few bytes must not declare a table of a gigabyte.
constexpr long long kCellsAnyFileMayDeclare = 1LL << 22;
constexpr long long kCellsPerFileByte = 1024;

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
    // Size of the file in bytes, or -1 when it is not a regular file.
    long long SizeInBytes() const;

    // Reads the next line and cuts it at the first CR or LF; false at end of file.
    // A line that does not fit the buffer is an error, never split in two.
    bool ReadLine();
    // As ReadLine, but passes over blank lines (empty or only blanks and tabs); a
    // read error, unlike the end of the file, is an error.
    bool ReadNonBlankLine();
    // Passes over one line of free text, whatever its length; false at end of file.
    bool SkipLine();

    // Lines read from now on may hold bufferSize - 1 characters, as in the
    // constructor. The text of the last line read stays valid only when the
    // buffer does not grow; call it between reading a header and its rows.
    void SetLineBuffer(int bufferSize);

    // Text of the last line read (writable: the field splitter cuts it in place);
    // it lasts until the next line is read.
    char* Text() { return text_; }
    // Number of the last line read, counted from 1 over the whole file.
    long LineNumber() const { return lineNumber_; }

    // Remembers the position after the current line and returns to it later.
    void Mark();
    void ReturnToMark();

  private:
    // Moves the unread bytes to the front of the window and reads more after
    // them; false when nothing more came (the end of the file or a read error).
    bool Refill();

    std::FILE* file_;
    const char* path_;
    // A line holds at most lineCapacity_ - 1 characters, its line end included.
    std::size_t lineCapacity_;
    // Regular files are read in large blocks; anything else (a pipe, a terminal)
    // a line at a time, so that each line is handled as soon as it arrives.
    bool regular_;
    // Bytes read and not yet passed over are window_[begin_, end_); one byte
    // more is always free, for the NUL that ends a last line without a line end.
    std::vector<char> window_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    bool drained_ = false;     // the last read brought nothing
    long long delivered_ = 0;  // bytes read from the file since its start
    char* text_;
    long lineNumber_ = 0;
    std::fpos_t start_{};
    long long markOffset_ = 0;  // bytes before the mark
    long markLine_ = 0;
};

// Splits a line at commas (or another separator) the way strtok does: runs of
// separators are one, leading ones are skipped, so an empty field never appears.
class FieldSplitter {
  public:
    explicit FieldSplitter(char* text, char separator = ',') : next_(text), separator_(separator) {}
    // The next field, or nullptr when the line has no more.
    char* Next();
    // The next field read as ToLong reads it; false when the line has no more.
    bool NextLong(long& value);
    // The next field read as ToDouble reads it; false when the line has no more.
    // `cut` receives the field's text when the field had to be cut out of the
    // line, and nullptr when it was a plain decimal read where it stands (never
    // ".").
    bool NextDouble(double& value, const char*& cut);
    int Count() const { return count_; }

  private:
    // Passes over the separators before the next field; nullptr when none is left.
    char* FieldStart();
    // Cuts the field starting at `start` out of the line.
    char* CutField(char* start);
    // Moves past a number read in place from `start` up to `stop`, when `stop`
    // ends the field (a separator or the line's end); false otherwise.
    bool EndFieldAt(char* start, const char* stop);

    char* next_;
    char separator_;  // '\0': the whole rest of the line is one field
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
    // The next field as a table cell: false when it is ".", the mark of a cell
    // without data; otherwise true with its value as ToDouble reads it.
    bool NextCell(double& value);

  private:
    [[noreturn]] void RefuseMissingField() const;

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

// Refuses a table file that did not open, with the loaders' message; the CPD
// loaders' message ends in one line break, the others' in two.
void RequireOpen(const TableFile& file, const char* lineBreaks = "\n\n");

// What the legacy preamble's refusals say; the wording differs a little from
// loader to loader.
struct LegacyPreambleTexts {
    const char* badLineNumber;  // printf format: the line number (long), then the path
    const char* endedEarly;     // printf format: the path
};
constexpr const char* kPreambleEndedEarly =
    "Error in  file %s, End of File reached before location of first data line as specified in "
    "line 1\n";
// The texts of the initiation, cessation and CPD loaders.
constexpr LegacyPreambleTexts kLegacyPreamble = {
    "Invalid value: %ld for location of first data line read in from file %s. Expected a value "
    ">= 2 (typically 5 for initiation/cessation, 7 for CPD). File may be missing VLM-compatible "
    "headers.",
    kPreambleEndedEarly};
// Reads a legacy file up to and including its dimensions line: line 1 names the
// dimensions line (at least 2), the lines between are free text. Returns the
// number of the dimensions line, whose text is then the file's current line.
long ReadLegacyPreamble(TableFile& file, const LegacyPreambleTexts& texts);

// Refuses an age range the tables cannot use (minimum negative, maximum below 1,
// or a minimum not below the maximum), with the loaders' message.
void CheckAgeRange(const char* path, long long minAge, long long maxAge);

// Refuses a count of intensity groups (CPD categories) below 1.
void CheckGroupCount(long long groups);

// Smallest and largest value of one field over the data rows.
struct FieldRange {
    long min = 0;
    long max = 0;
};
// Scans the data rows from the current position to the end of the file and
// returns there: the ranges of the fields at `indexes` (counted from 0), in that
// order, over the rows that have at least `fieldsNeeded` fields. Without such a
// row it refuses the file with `noRowsFormat` (printf format: the path).
std::vector<FieldRange> ScanFieldRanges(TableFile& file, int fieldsNeeded,
                                        std::initializer_list<int> indexes,
                                        const char* noRowsFormat);

// Refuses a value that the engine cannot hold (for example a year that does not
// fit its 16-bit fields).
void CheckRange(const char* path, const char* what, long long value, long long low, long long high);
// The number of cells of a table with these dimensions, refusing one that would
// be above MaxTableCells() (its strides would overflow) or far larger than the file it
// comes from could fill; nothing has been allocated for it yet.
long long CheckedCells(const TableFile& file, std::initializer_list<long long> dimensions);

}  // namespace table_io

#endif
