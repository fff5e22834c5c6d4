/*
 * Asks platform::SameFile about pairs of files and words the refusal for the first pair that names
 * one file.
 */
#include "run/file_clash.h"

#include "platform/file_identity.h"

namespace {

std::string Refusal(const RunFile& a, const RunFile& b) {
    return std::string("The ") + a.role + " '" + a.path + "' and the " + b.role + " '" + b.path +
           "' are the same file.";
}

}  // namespace

std::string FileClash(const std::vector<RunFile>& written, const std::vector<RunFile>& read) {
    for (std::size_t i = 0; i < written.size(); ++i) {
        const RunFile& w = written[i];
        if (w.path.empty()) continue;
        // Starting after i meets each pair of written files once. Two read files are not compared,
        // since reading a file twice destroys nothing.
        for (std::size_t j = i + 1; j < written.size(); ++j) {
            if (!written[j].path.empty() && platform::SameFile(w.path, written[j].path)) {
                return Refusal(w, written[j]);
            }
        }
        for (const RunFile& r : read) {
            if (!r.path.empty() && platform::SameFile(w.path, r.path)) return Refusal(w, r);
        }
    }
    return std::string();
}
