#include "state/RegularFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* const NOT_REGULAR = "not a regular file";

// Opens path without waiting on a named pipe, and hands the descriptor on only when it is a
// regular file, in blocking mode again; else -1 with the reason in error.
int OpenWithoutWaiting(const std::string& path, int flags, std::string& error)
{
    const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) {
        error = std::strerror(errno);
        return -1;
    }
    struct stat info {};
    const bool known = ::fstat(fd, &info) == 0;
    if (!known || !S_ISREG(info.st_mode)) {
        error = known ? NOT_REGULAR : std::strerror(errno);
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

}  // namespace

int OpenRegularFile(const std::string& path, std::string& error)
{
    return OpenWithoutWaiting(path, O_RDONLY, error);
}

bool CheckRegularFile(const std::string& path, std::string& error)
{
    const int fd = OpenRegularFile(path, error);
    if (fd < 0) {
        return false;
    }
    ::close(fd);
    return true;
}

bool CheckWriteTarget(const std::string& path, WriteTarget& target, std::string& error)
{
    struct stat info {};
    target = WriteTarget{};
    // What cannot be looked at is left to the write, which tells why it cannot be made.
    if (::stat(path.c_str(), &info) != 0) {
        return true;
    }
    if (!S_ISREG(info.st_mode)) {
        error = NOT_REGULAR;
        return false;
    }
    target.exists = true;
    target.mode = info.st_mode & 0777;
    return true;
}

std::FILE* CreateRegularFile(const std::string& path, std::string& error)
{
    // Checked before the open too, so that a device is never opened at all.
    WriteTarget target;
    if (!CheckWriteTarget(path, target, error)) {
        return nullptr;
    }
    const int fd = OpenWithoutWaiting(path, O_WRONLY | O_CREAT | O_TRUNC, error);
    if (fd < 0) {
        return nullptr;
    }
    std::FILE* file = ::fdopen(fd, "wb");
    if (!file) {
        error = std::strerror(errno);
        ::close(fd);
    }
    return file;
}
