// A temporary file that collects engine results meant for the console output.
#ifndef VELMORA_LEGACY_CONSOLE_RESULT_FILE_H
#define VELMORA_LEGACY_CONSOLE_RESULT_FILE_H

#include <string>

class ConsoleResultFile {
  public:
    ConsoleResultFile();
    ~ConsoleResultFile();  // deletes the file
    ConsoleResultFile(const ConsoleResultFile&) = delete;
    ConsoleResultFile& operator=(const ConsoleResultFile&) = delete;

    const char* path() const { return path_.c_str(); }
    // Writes the file's content, as it is on disk, to the console output.
    void ForwardToConsole() const;

  private:
    std::string path_;
};

#endif
