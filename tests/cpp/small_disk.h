// A file system of a few megabytes that fills up: a tmpfs the test mounts on a
// folder of its own when it runs as root, unmounted at the end. Where it cannot
// be mounted, Reason() says why, for the test to skip with.
#ifndef VELMORA_TESTS_SMALL_DISK_H
#define VELMORA_TESTS_SMALL_DISK_H

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include <sys/mount.h>
#include <unistd.h>

#include "scratch_root.h"

namespace test_support {

class SmallDisk {
  public:
    explicit SmallDisk(const char* size = "2m")
        : path_(MakeUniqueFolder(ScratchRoot::Path() / "small_disk_XXXXXX").string()) {
        if (geteuid() != 0) {
            reason_ = "a full disk is made with a small tmpfs, which only root may mount";
        } else if (mount("tmpfs", path_.c_str(), "tmpfs", 0,
                         (std::string("size=") + size).c_str()) != 0) {
            reason_ = std::string("a small tmpfs could not be mounted: ") + std::strerror(errno);
        } else {
            mounted_ = true;
        }
    }
    ~SmallDisk() {
        if (mounted_) umount2(path_.c_str(), MNT_DETACH);
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool Mounted() const { return mounted_; }
    const std::string& Reason() const { return reason_; }
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
    std::string reason_;
    bool mounted_ = false;
};

}  // namespace test_support

#endif
