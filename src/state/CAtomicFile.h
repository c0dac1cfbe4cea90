#pragma once
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

// The steps of an atomic write, each of which can be made to fail.
enum class FileStep {
    Create,
    Write,
    Sync,
    Close,
    Rename,
};

// Writes a file so that it holds either its old contents or all of the new ones: the bytes go
// to a temporary file "NAME.PID.tmp" in the same folder, which replaces the file by a rename
// once it is complete and on the disk. A failed write removes the temporary file and leaves the
// old file as it was. A link is followed, so the file it points to is replaced and the link
// stays; the new file keeps the old one's permissions. Tests derive from it to make chosen
// steps fail.
class CAtomicFile {
public:
    virtual ~CAtomicFile() = default;

    // False, with the reason in error, when the file could not be written; then the old file
    // is untouched. Something there that is not a regular file (a named pipe, a device, a
    // folder) is refused, and so is a file without its owner's write permission. Temporary
    // files of earlier writes to the same file whose process has ended (killed while it
    // wrote) are removed first.
    bool Write(const std::string& path, std::span<const uint8_t> bytes, std::string& error);

    // The bytes go out in pieces of at most this size, each one Write step.
    static constexpr size_t CHUNK_SIZE = 64 * 1024;

protected:
    // Fault injection: a non-zero errno value makes that step fail with it.
    virtual int Check(FileStep /*step*/) { return 0; }

private:
    // Links followed before the file is given up on, as the system's own limit.
    static constexpr int MAX_LINKS = 40;

    // The file path names once links are followed; a link to nothing yet names the file it
    // would create. False, with the reason, for a loop of links.
    static bool FollowLinks(const std::string& path, std::string& target, std::string& reason);
    static void RemoveLeftovers(const std::string& target);
    // The process id of a temporary file of ours named name, beside a file whose name and
    // dot are prefix; 0 when name is not one.
    static pid_t LeftoverWriter(const std::string& name, const std::string& prefix);
    // Runs one step, unless a fault is injected for it; false, keeping the first failure's
    // errno, when it failed.
    template <typename TCall>
    bool Perform(FileStep step, TCall call);
    bool WriteAll(int fd, std::span<const uint8_t> bytes);
    std::string Reason() const;

    int m_nErrno = 0;
};
