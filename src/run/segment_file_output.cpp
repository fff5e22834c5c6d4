/*
 * Writes a segment's persons as data lines to a file of its own. The constructor creates the file
 * and sets its buffer, Take writes a line per person, and Finish closes the file, which is when
 * the last buffered lines go out and a failed write is reported.
 */
#include "run/segment_file_output.h"

#include <stdexcept>

#include "engine/person_record.h"
#include "engine/segment_files.h"
#include "platform/clock.h"
#include "platform/file_errors.h"

namespace {

// The buffer belongs to the thread and only grows. Growing frees the old block, so a thread must
// close one file before it opens the next.
char* ThreadBuffer(std::size_t bytes) {
    thread_local std::unique_ptr<char[]> buffer;
    thread_local std::size_t size = 0;
    if (size < bytes) {
        buffer.reset(new char[bytes]);
        size = bytes;
    }
    return buffer.get();
}

}  // namespace

DataLineFileOutput::DataLineFileOutput(const std::string& path, const SegmentFileSettings& settings,
                                       std::int64_t persons)
    : path_(path) {
    if (!settings.threadBuffer) ownBuffer_.reset(new char[settings.bufferBytes]);
    file_.reset(CreateSegmentFile(path, settings.mode));
    if (!file_) {
        settings.refuseCreate(path);
        // Reached only if refuseCreate returns; it keeps a null file from being used below.
        throw std::runtime_error("Could not create temporary segment file: " + path);
    }
    char* buffer = settings.threadBuffer
                       ? (persons > 0 ? ThreadBuffer(settings.bufferBytes) : nullptr)
                       : ownBuffer_.get();
    // setvbuf has to come before any other operation on the stream. With no buffer given, stdio
    // keeps its own.
    if (buffer != nullptr) std::setvbuf(file_.get(), buffer, _IOFBF, settings.bufferBytes);
}

void DataLineFileOutput::Start() { startedAt_ = platform::NowNanoseconds(); }

bool DataLineFileOutput::Take(std::int64_t, const PersonHistory& history) {
    // The call path of an error is the one of a person simulated into a stream.
    WithCallPath("RunSimulation(short,short,short)", [&] {
        WithCallPath("WriteToStream(FILE *pOutStream)",
                     [&] { WriteDataLine(file_.get(), history); });
    });
    return false;
}

std::unique_ptr<StagedPiece> DataLineFileOutput::Finish() {
    // A short write (a full disk) must not pass for a complete segment.
    if (const int error = platform::CloseFile(file_.release())) {
        throw platform::WriteFailure("Could not write temp file: " + path_ + ": " +
                                     platform::ErrorText(error));
    }
    return nullptr;
}

std::unique_ptr<SegmentOutput> SegmentFilesSink::Open(std::int64_t segment, std::int64_t,
                                                      std::int64_t count) {
    return std::make_unique<DataLineFileOutput>(SegmentFilePath(folder_, segment), settings_,
                                                count);
}
