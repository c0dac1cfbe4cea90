#pragma once
#include <sys/stat.h>
#include <unistd.h>

#include <string>

// A named pipe at path, with neither a reader nor a writer: a plain open of it waits for the
// other end for good.
inline std::string MakeNamedPipe(const std::string& path)
{
    ::mkfifo(path.c_str(), 0600);
    return path;
}

inline bool IsNamedPipe(const std::string& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISFIFO(info.st_mode);
}

// Ends the test program with SIGALRM unless the scope is left within the given seconds, so a
// call that waits for good fails its test at once instead of holding the run until the
// timeout.
class CDeadline {
public:
    explicit CDeadline(unsigned seconds) { ::alarm(seconds); }
    ~CDeadline() { ::alarm(0); }
    CDeadline(const CDeadline&) = delete;
    CDeadline& operator=(const CDeadline&) = delete;
};
