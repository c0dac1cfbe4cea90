#include "state/CAtomicFile.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include "state/RegularFile.h"

bool CAtomicFile::Write(const std::string& path, std::span<const uint8_t> bytes, std::string& error)
{
    m_nErrno = 0;
    std::string target;
    WriteTarget old;
    std::string reason;
    if (!FollowLinks(path, target, reason) || !CheckWriteTarget(target, old, reason)) {
        error = "cannot replace " + path + ": " + reason;
        return false;
    }
    if (old.exists && (old.mode & S_IWUSR) == 0) {
        error = "cannot replace " + path + ": the file is read-only";
        return false;
    }
    RemoveLeftovers(target);
    // The process id keeps two programs writing the same file apart; a file of that name can
    // only be left over from an earlier process that had the same id.
    const std::string temporary = target + "." + std::to_string(::getpid()) + ".tmp";
    ::unlink(temporary.c_str());
    int fd = -1;
    if (!Perform(FileStep::Create, [&] {
            fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            return fd >= 0;
        })) {
        const std::string folder = std::filesystem::path(target).parent_path().string();
        error = "cannot create a file in " + (folder.empty() ? std::string(".") : folder) + ": " + Reason();
        return false;
    }
    // The new file keeps the old one's permissions, set before any byte is in it. A file
    // system without permissions refuses, and the file keeps the ones it was made with.
    if (old.exists) {
        ::fchmod(fd, old.mode);
    }
    const bool written = WriteAll(fd, bytes) && Perform(FileStep::Sync, [fd] { return ::fsync(fd) == 0; });
    const bool closed = Perform(FileStep::Close, [fd] { return ::close(fd) == 0; });
    if (!written || !closed) {
        ::unlink(temporary.c_str());
        error = "cannot write " + path + ": " + Reason();
        return false;
    }
    if (!Perform(FileStep::Rename, [&] { return ::rename(temporary.c_str(), target.c_str()) == 0; })) {
        ::unlink(temporary.c_str());
        error = "cannot replace " + path + ": " + Reason();
        return false;
    }
    return true;
}

bool CAtomicFile::FollowLinks(const std::string& path, std::string& target, std::string& reason)
{
    std::filesystem::path file(path);
    for (int links = 0; links < MAX_LINKS; ++links) {
        std::error_code code;
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(file, code))) {
            target = file.string();
            return true;
        }
        const std::filesystem::path link = std::filesystem::read_symlink(file, code);
        if (code) {
            reason = code.message();
            return false;
        }
        file = link.is_absolute() ? link : file.parent_path() / link;
    }
    reason = std::strerror(ELOOP);
    return false;
}

void CAtomicFile::RemoveLeftovers(const std::string& target)
{
    const std::filesystem::path file(target);
    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
    const std::string prefix = file.filename().string() + ".";
    std::error_code code;
    for (std::filesystem::directory_iterator entry(folder, code), end; !code && entry != end;
         entry.increment(code)) {
        const pid_t writer = LeftoverWriter(entry->path().filename().string(), prefix);
        // Only a writer that has ended: a running one is still writing its file.
        if (writer != 0 && writer != ::getpid() && ::kill(writer, 0) != 0 && errno == ESRCH) {
            ::unlink(entry->path().c_str());
        }
    }
}

pid_t CAtomicFile::LeftoverWriter(const std::string& name, const std::string& prefix)
{
    constexpr std::string_view SUFFIX = ".tmp";
    if (name.size() <= prefix.size() + SUFFIX.size() || !name.starts_with(prefix) || !name.ends_with(SUFFIX)) {
        return 0;
    }
    const char* first = name.data() + prefix.size();
    const char* last = name.data() + name.size() - SUFFIX.size();
    pid_t writer = 0;
    const auto result = std::from_chars(first, last, writer);
    return result.ec == std::errc() && result.ptr == last && writer > 0 ? writer : 0;
}

template <typename TCall>
bool CAtomicFile::Perform(FileStep step, TCall call)
{
    const int fault = Check(step);
    if (fault == 0 && call()) {
        return true;
    }
    if (m_nErrno == 0) {
        m_nErrno = fault ? fault : errno;
    }
    return false;
}

bool CAtomicFile::WriteAll(int fd, std::span<const uint8_t> bytes)
{
    while (!bytes.empty()) {
        ssize_t count = 0;
        const bool wrote = Perform(FileStep::Write, [&] {
            do {
                count = ::write(fd, bytes.data(), std::min(bytes.size(), CHUNK_SIZE));
            } while (count < 0 && errno == EINTR);
            // A write that takes nothing would never end the loop.
            if (count == 0) {
                errno = EIO;
            }
            return count > 0;
        });
        if (!wrote) {
            return false;
        }
        bytes = bytes.subspan(static_cast<size_t>(count));
    }
    return true;
}

std::string CAtomicFile::Reason() const
{
    return std::strerror(m_nErrno);
}
