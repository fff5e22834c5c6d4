#include "engine/table_file.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "engine/sim_exception.h"

namespace table_io {

namespace {

constexpr int kMessageLimit = 500;
constexpr std::size_t kReadBlockBytes = std::size_t{1} << 16;

std::atomic<long long> maxTableCells{kDefaultMaxTableCells};

bool EqualsIgnoringCase(const char* a, const char* b) {
    for (; *a != '\0' && *b != '\0'; ++a, ++b) {
        if (std::toupper(static_cast<unsigned char>(*a)) !=
            std::toupper(static_cast<unsigned char>(*b))) {
            return false;
        }
    }
    return *a == *b;
}

bool IsBlank(const char* text) {
    for (; *text != '\0'; ++text) {
        if (*text != ' ' && *text != '\t') return false;
    }
    return true;
}

// Line 1 and the dimensions line of a legacy file must be there.
void ReadDimensionsLine(TableFile& file) {
    if (!file.ReadLine()) {
        throw SimException::Formatted("Error", GENERAL_ERROR, kMessageLimit,
                                      "Error reading first DATA line of file %s", file.Path());
    }
}

}  // namespace

bool IsCsvPath(const char* path) {
    std::size_t n = std::strlen(path);
    return n >= 4 && path[n - 4] == '.' && EqualsIgnoringCase(path + n - 3, "csv");
}

TableFile::TableFile(const char* path, bool binary, int bufferSize)
    : file_(std::fopen(path, binary ? "rb" : "r")),
      path_(path),
      lineCapacity_(static_cast<std::size_t>(bufferSize)),
      regular_(false),
      // Room for a block and for the longest line a read must see whole: its
      // characters, then up to two bytes of line end.
      window_(kReadBlockBytes + lineCapacity_ + 2, '\0'),
      text_(window_.data()) {
    if (file_ == nullptr) return;
    std::error_code error;
    regular_ = std::filesystem::is_regular_file(path_, error);
    // Large reads, few system calls (a block read goes straight into the window).
    std::setvbuf(file_, nullptr, _IOFBF, kReadBlockBytes);
    std::fgetpos(file_, &start_);
}

TableFile::~TableFile() {
    if (file_ != nullptr) std::fclose(file_);
}

void TableFile::SetLineBuffer(int bufferSize) {
    lineCapacity_ = static_cast<std::size_t>(bufferSize);
    const std::size_t needed = kReadBlockBytes + lineCapacity_ + 2;
    if (needed > window_.size()) {
        const std::size_t textAt = static_cast<std::size_t>(text_ - window_.data());
        window_.resize(needed, '\0');
        text_ = window_.data() + textAt;
    }
}

long long TableFile::SizeInBytes() const {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path_, error)) return -1;
    const std::uintmax_t size = std::filesystem::file_size(path_, error);
    return error ? -1 : static_cast<long long>(size);
}

bool TableFile::Refill() {
    if (drained_ || file_ == nullptr) return false;
    if (begin_ > 0) {
        std::memmove(window_.data(), window_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    char* into = window_.data() + end_;
    const std::size_t room = window_.size() - 1 - end_;
    std::size_t got = 0;
    if (regular_) {
        got = std::fread(into, 1, room, file_);
    } else {
        int c = 0;
        while (got < room && (c = std::fgetc(file_)) != EOF) {
            into[got++] = static_cast<char>(c);
            if (c == '\n') break;
        }
    }
    end_ += got;
    delivered_ += static_cast<long long>(got);
    drained_ = got == 0;
    return got > 0;
}

// A line is read as fgets into a buffer of lineCapacity_ characters would read
// it, with the same verdicts: at most lineCapacity_ - 1 characters, its line
// feed included; a longer line is refused unless only its line end (LF or CR LF)
// is left over; a NUL byte before the end of the file is refused.
bool TableFile::ReadLine() {
    const std::size_t fits = lineCapacity_ - 1;
    // Every verdict is made within the line's first fits + 2 bytes.
    const std::size_t look = fits + 2;
    const char* feed = nullptr;
    std::size_t scanned = 0;
    for (;;) {
        const std::size_t seen = std::min(end_ - begin_, look);
        feed = static_cast<const char*>(
            std::memchr(window_.data() + begin_ + scanned, '\n', seen - scanned));
        if (feed != nullptr || seen == look || !Refill()) break;
        scanned = seen;
    }
    char* line = window_.data() + begin_;
    const std::size_t available = end_ - begin_;
    if (available == 0) {
        line[0] = '\0';
        text_ = line;
        return false;
    }
    ++lineNumber_;
    const std::size_t feedAt = feed != nullptr ? static_cast<std::size_t>(feed - line) : available;
    // What fgets would take: through the line feed, at most `fits` characters;
    // it meets the end of the file only when the rest is shorter than that.
    const bool feedFits = feed != nullptr && feedAt < fits;
    const std::size_t taken = feedFits ? feedAt + 1 : std::min(available, fits);
    const bool metEnd = feed == nullptr && available < fits;
    const char* nul = static_cast<const char*>(std::memchr(line, '\0', taken));
    const std::size_t length = nul != nullptr ? static_cast<std::size_t>(nul - line) : taken;
    std::size_t used = taken;
    if (!(nul == nullptr && feedFits) && !metEnd) {
        if (length + 1 < lineCapacity_) {
            throw SimException::Formatted("Error", GENERAL_ERROR, kMessageLimit,
                                          "Line %ld of file %s contains a NUL character.",
                                          lineNumber_, path_);
        }
        // A full buffer is fine when only the line end is left to read.
        int next = used < available ? static_cast<unsigned char>(line[used++]) : EOF;
        if (next == '\r') next = used < available ? static_cast<unsigned char>(line[used++]) : EOF;
        if (next != '\n' && next != EOF) {
            throw SimException::Formatted(
                "Error", GENERAL_ERROR, kMessageLimit,
                "Line %ld of file %s is longer than the %d characters a line may hold.",
                lineNumber_, path_, static_cast<int>(fits));
        }
    }
    // The text ends at the first CR or LF (or the NUL).
    std::size_t cut = std::min(length, feedAt);
    if (const void* cr = std::memchr(line, '\r', cut)) cut = static_cast<const char*>(cr) - line;
    line[cut] = '\0';
    text_ = line;
    begin_ += used;
    return true;
}

bool TableFile::ReadNonBlankLine() {
    while (ReadLine()) {
        if (!IsBlank(text_)) return true;
    }
    // A read error must not pass for the end of the rows: the table would be cut short.
    if (file_ != nullptr && std::ferror(file_)) {
        throw SimException::Formatted("Error", GENERAL_ERROR, kMessageLimit,
                                      "Error reading line %ld of file %s.", lineNumber_ + 1, path_);
    }
    return false;
}

bool TableFile::SkipLine() {
    if (begin_ == end_ && !Refill()) return false;
    for (;;) {
        const void* feed = std::memchr(window_.data() + begin_, '\n', end_ - begin_);
        if (feed != nullptr) {
            begin_ = static_cast<std::size_t>(static_cast<const char*>(feed) - window_.data()) + 1;
            break;
        }
        begin_ = end_;
        if (!Refill()) break;
    }
    ++lineNumber_;
    return true;
}

void TableFile::Mark() {
    markOffset_ = delivered_ - static_cast<long long>(end_ - begin_);
    markLine_ = lineNumber_;
}

// The file is read again from its start up to the mark, which works for text
// mode too, where positions are not byte counts.
void TableFile::ReturnToMark() {
    std::clearerr(file_);
    std::fsetpos(file_, &start_);
    begin_ = end_ = 0;
    delivered_ = 0;
    drained_ = false;
    long long skip = markOffset_;
    while (skip > 0 && Refill()) {
        const std::size_t passed =
            static_cast<std::size_t>(std::min<long long>(skip, static_cast<long long>(end_)));
        begin_ = passed;
        skip -= static_cast<long long>(passed);
    }
    lineNumber_ = markLine_;
}

namespace {

// A plain whole number at `text`: an optional sign and 1 to 18 digits. Its value
// saturated to the range of int, as ToLong gives it, and the character after it.
bool ReadPlainWhole(const char* text, long& value, const char*& stop) {
    constexpr int kMaxDigits = 18;
    const char* p = text;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    if (!(*p >= '0' && *p <= '9')) return false;
    long long digits = 0;
    int count = 0;
    for (; *p >= '0' && *p <= '9' && count < kMaxDigits; ++p, ++count) {
        digits = digits * 10 + (*p - '0');
    }
    if (*p >= '0' && *p <= '9') return false;
    const long long whole = negative ? -digits : digits;
    value = whole > INT_MAX ? INT_MAX : whole < INT_MIN ? INT_MIN : static_cast<long>(whole);
    stop = p;
    return true;
}

// A plain decimal at `text`: an optional sign, then 1 to 15 digits in all
// around at most one point, not followed by an exponent or a hexadecimal mark.
// It is exactly its digits over a power of ten: two exact doubles, so the one
// division rounds as strtod does. Gives the value and the character after it.
bool ReadPlainDecimal(const char* text, double& value, const char*& stop) {
    static constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                              1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    constexpr long kMaxDigits = 15;
    const char* p = text;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    const char* first = p;
    unsigned long long digits = 0;  // wraps past 19 digits, then is not used
    for (; *p >= '0' && *p <= '9'; ++p) digits = digits * 10 + static_cast<unsigned>(*p - '0');
    long count = p - first;
    long decimals = 0;
    if (*p == '.') {
        const char* fraction = ++p;
        for (; *p >= '0' && *p <= '9'; ++p) {
            digits = digits * 10 + static_cast<unsigned>(*p - '0');
        }
        decimals = p - fraction;
        count += decimals;
    }
    if (count < 1 || count > kMaxDigits || *p == 'e' || *p == 'E' || *p == 'x' || *p == 'X') {
        return false;
    }
    const double magnitude = static_cast<double>(digits) / kPowersOfTen[decimals];
    value = negative ? -magnitude : magnitude;
    stop = p;
    return true;
}

// A plain decimal of at most 15 significant digits and 22 decimals (what tables
// hold) read as above; anything else (signs of an exponent, hex, spaces, words)
// is left to strtod.
double ToDoubleCounted(const char* text) {
    static constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                              1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                              1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    constexpr int kMaxDigits = 15;
    constexpr int kMaxDecimals = 22;
    const char* p = text;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    unsigned long long digits = 0;
    int significant = 0;
    int decimals = 0;
    bool anyDigit = false;
    bool inFraction = false;
    for (;; ++p) {
        if (*p >= '0' && *p <= '9') {
            anyDigit = true;
            if (digits != 0 || *p != '0') ++significant;
            digits = digits * 10 + static_cast<unsigned>(*p - '0');
            if (inFraction) ++decimals;
            if (significant > kMaxDigits || decimals > kMaxDecimals) break;
        } else if (*p == '.' && !inFraction) {
            inFraction = true;
        } else {
            break;
        }
    }
    const bool plain = anyDigit && significant <= kMaxDigits && decimals <= kMaxDecimals &&
                       *p != 'e' && *p != 'E' && *p != 'x' && *p != 'X';
    if (!plain) return std::strtod(text, nullptr);
    const double magnitude = static_cast<double>(digits) / kPowersOfTen[decimals];
    return negative ? -magnitude : magnitude;
}

}  // namespace

// Plain whole numbers are read above; anything else (leading spaces, longer
// numbers) is left to strtol.
long ToLong(const char* text) {
    long value = 0;
    const char* stop = nullptr;
    if (ReadPlainWhole(text, value, stop)) return value;
    value = std::strtol(text, nullptr, 10);
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return value;
}

// Most cells are plain decimals of at most 15 digits; others go the long way.
double ToDouble(const char* text) {
    double value = 0.0;
    const char* stop = nullptr;
    return ReadPlainDecimal(text, value, stop) ? value : ToDoubleCounted(text);
}

char* FieldSplitter::FieldStart() {
    if (next_ == nullptr) return nullptr;
    // Separators in a row count as one; none leads a field. (Fields are short:
    // plain loops beat the library's span functions here.)
    char* start = next_;
    while (*start == separator_ && separator_ != '\0') ++start;
    if (*start == '\0') {
        next_ = nullptr;
        return nullptr;
    }
    return start;
}

char* FieldSplitter::CutField(char* start) {
    char* end = start;
    while (*end != separator_ && *end != '\0') ++end;
    if (*end != '\0') {
        *end = '\0';
        next_ = end + 1;
    } else {
        next_ = nullptr;
    }
    ++count_;
    return start;
}

bool FieldSplitter::EndFieldAt(char* start, const char* stop) {
    char* end = start + (stop - start);
    if (*end == '\0') {
        next_ = nullptr;
    } else if (*end == separator_) {
        next_ = end + 1;
    } else {
        return false;
    }
    ++count_;
    return true;
}

char* FieldSplitter::Next() {
    char* start = FieldStart();
    return start == nullptr ? nullptr : CutField(start);
}

// A number that fills its field is read where it stands: the value is the one
// ToLong or ToDouble gives for the field cut out, since both stop reading where
// the field ends. Any other field is cut out and read by them.
bool FieldSplitter::NextLong(long& value) {
    char* start = FieldStart();
    if (start == nullptr) return false;
    const char* stop = nullptr;
    if (!(ReadPlainWhole(start, value, stop) && EndFieldAt(start, stop))) {
        value = ToLong(CutField(start));
    }
    return true;
}

bool FieldSplitter::NextDouble(double& value, const char*& cut) {
    char* start = FieldStart();
    if (start == nullptr) return false;
    const char* stop = nullptr;
    cut = nullptr;
    if (ReadPlainDecimal(start, value, stop) && EndFieldAt(start, stop)) return true;
    cut = CutField(start);
    value = ToDouble(cut);
    return true;
}

void RowFields::RefuseMissingField() const {
    throw SimException::Formatted("Error", GENERAL_ERROR, kMessageLimit,
                                  "Line %ld of file %s has %d fields but %d are needed.",
                                  file_.LineNumber(), file_.Path(), split_.Count(), required_);
}

const char* RowFields::Next() {
    const char* field = split_.Next();
    if (field == nullptr) RefuseMissingField();
    return field;
}

long RowFields::NextLong() {
    long value = 0;
    if (!split_.NextLong(value)) RefuseMissingField();
    return value;
}

double RowFields::NextDouble() {
    double value = 0.0;
    const char* cut = nullptr;
    if (!split_.NextDouble(value, cut)) RefuseMissingField();
    return value;
}

bool RowFields::NextCell(double& value) {
    const char* cut = nullptr;
    if (!split_.NextDouble(value, cut)) RefuseMissingField();
    return cut == nullptr || std::strcmp(cut, ".") != 0;
}

char* ReadCsvHeader(TableFile& file) {
    if (!file.ReadLine()) {
        throw SimException::Formatted("Error", GENERAL_ERROR, kMessageLimit,
                                      "Error reading CSV header of file %s", file.Path());
    }
    char* text = file.Text();
    if (std::strncmp(text, "\xEF\xBB\xBF", 3) == 0) text += 3;
    return text;
}

bool HeaderStartsWithRace(const char* path, const char* firstField) {
    if (firstField != nullptr && EqualsIgnoringCase(firstField, "RACE")) return true;
    if (firstField != nullptr && EqualsIgnoringCase(firstField, "SEX")) return false;
    throw SimException::Formatted(
        "Error", GENERAL_ERROR, kMessageLimit,
        "CSV header in %s must start with RACE or SEX (omit RACE column to assume race=0).", path);
}

void RequireOpen(const TableFile& file, const char* lineBreaks) {
    if (!file.IsOpen()) {
        throw SimException::Formatted(
            "Error", GENERAL_ERROR, kMessageLimit,
            "The specified input file '%s' does not exist\n or could not be opened.%s", file.Path(),
            lineBreaks);
    }
}

long ReadLegacyPreamble(TableFile& file, const LegacyPreambleTexts& texts) {
    ReadDimensionsLine(file);
    const char* first = FieldSplitter(file.Text()).Next();
    const long line = first == nullptr ? 0 : ToLong(first);
    if (line < 2) {
        throw SimException::Formatted("Error", GENERAL_ERROR, kMessageLimit, texts.badLineNumber,
                                      line, file.Path());
    }
    while (file.LineNumber() < line - 1) {
        if (!file.SkipLine()) {
            throw SimException::Formatted("Error", GENERAL_ERROR, kMessageLimit, texts.endedEarly,
                                          file.Path());
        }
    }
    ReadDimensionsLine(file);
    return line;
}

void CheckAgeRange(const char* path, long long minAge, long long maxAge) {
    if (maxAge < 1 || minAge < 0 || minAge >= maxAge) {
        throw SimException::Formatted(
            "Error", GENERAL_ERROR, kMessageLimit,
            "Invalid value(s) for minimum and maximum initiation ages\n read in from file %s",
            path);
    }
}

void CheckGroupCount(long long groups) {
    if (groups < 1) {
        throw SimException("Error", "Invalid value read in for # of smoking intensity groups.",
                           GENERAL_ERROR);
    }
}

std::vector<FieldRange> ScanFieldRanges(TableFile& file, int fieldsNeeded,
                                        std::initializer_list<int> indexes,
                                        const char* noRowsFormat) {
    std::vector<FieldRange> ranges(indexes.size());
    std::vector<long> values(static_cast<std::size_t>(fieldsNeeded));
    bool found = false;
    file.Mark();
    while (file.ReadNonBlankLine()) {
        FieldSplitter row(file.Text());
        int count = 0;
        while (count < fieldsNeeded && row.NextLong(values[count])) ++count;
        if (count < fieldsNeeded) continue;
        std::size_t r = 0;
        for (int index : indexes) {
            const long value = values[index];
            FieldRange& range = ranges[r++];
            if (!found || value < range.min) range.min = value;
            if (!found || value > range.max) range.max = value;
        }
        found = true;
    }
    if (!found) {
        throw SimException::Formatted("Error", GENERAL_ERROR, kMessageLimit, noRowsFormat,
                                      file.Path());
    }
    file.ReturnToMark();
    return ranges;
}

void CheckRange(const char* path, const char* what, long long value, long long low,
                long long high) {
    if (value < low || value > high) {
        throw SimException::Formatted(
            "Error", GENERAL_ERROR, kMessageLimit,
            "Value %lld read from file %s for %s is outside the supported range %lld to %lld.",
            value, path, what, low, high);
    }
}

int DataLineBuffer(long long fields) {
    constexpr long long kMostFields = 2LL * SHRT_MAX;
    const long long counted = std::min(std::max(fields, 0LL), kMostFields);
    return static_cast<int>(std::max<long long>(kTableLineBuffer, counted * kFieldRoom + 2));
}

long long MaxTableCells() { return maxTableCells.load(std::memory_order_relaxed); }

void SetMaxTableCells(long long cells) {
    maxTableCells.store(cells < 1 ? kDefaultMaxTableCells : cells, std::memory_order_relaxed);
}

long long CheckedCells(const TableFile& file, std::initializer_list<long long> dimensions) {
    const long long limit = MaxTableCells();
    long long cells = 1;
    for (long long d : dimensions) {
        if (d < 0 || (d > 0 && cells > limit / d)) {
            throw SimException::Formatted(
                "Error", GENERAL_ERROR, kMessageLimit,
                "The dimensions read from file %s would give a table of more than %lld cells.",
                file.Path(), limit);
        }
        cells *= d;
    }
    const long long bytes = file.SizeInBytes();
    const long long bytesNeeded = (cells + kCellsPerFileByte - 1) / kCellsPerFileByte;
    if (cells > kCellsAnyFileMayDeclare && bytes >= 0 && bytes < bytesNeeded) {
        throw SimException::Formatted(
            "Error", GENERAL_ERROR, kMessageLimit,
            "The dimensions read from file %s would give a table of %lld cells, far more than "
            "its %lld bytes can fill.",
            file.Path(), cells, bytes);
    }
    return cells;
}

}  // namespace table_io
