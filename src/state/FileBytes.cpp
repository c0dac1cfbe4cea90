#include "state/FileBytes.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "state/RegularFile.h"

namespace {

// Closes the descriptor however the read ends.
class CFileDescriptor {
public:
    explicit CFileDescriptor(int fd) : m_fd(fd) {}
    ~CFileDescriptor()
    {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    CFileDescriptor(const CFileDescriptor&) = delete;
    CFileDescriptor& operator=(const CFileDescriptor&) = delete;
    int Get() const { return m_fd; }

private:
    int m_fd;
};

}  // namespace

bool ReadFileBytes(const std::string& path, size_t limit, std::vector<uint8_t>& bytes, std::string& error)
{
    const CFileDescriptor file(OpenRegularFile(path, error));
    if (file.Get() < 0) {
        return false;
    }
    struct stat info {};
    if (::fstat(file.Get(), &info) != 0) {
        error = std::strerror(errno);
        return false;
    }
    if (static_cast<uint64_t>(info.st_size) > limit) {
        error = "the file is too large";
        return false;
    }
    bytes.assign(static_cast<size_t>(info.st_size), 0);
    size_t done = 0;
    // A file that shrinks while it is read ends early; one that grows is read to its old size.
    while (done < bytes.size()) {
        const ssize_t count = ::read(file.Get(), bytes.data() + done, bytes.size() - done);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            error = std::strerror(errno);
            return false;
        }
        if (count == 0) {
            break;
        }
        done += static_cast<size_t>(count);
    }
    bytes.resize(done);
    return true;
}
