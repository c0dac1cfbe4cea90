#pragma once
#include <sys/types.h>

#include <cstdio>
#include <string>

// The files the program reads and writes are regular files. Opening a named pipe waits for a
// writer or reader that may never come, and a device or folder must never be replaced, so
// every file is checked before it is used. A refusal's reason is "not a regular file".

// Opens the regular file at path for reading; a named pipe is refused at once, without
// waiting. The descriptor, or -1 with the reason in error.
int OpenRegularFile(const std::string& path, std::string& error);

// Whether path is a regular file that can be opened for reading, found out the same way; for
// a reader that opens the file itself afterwards. False, with the reason in error, if not.
bool CheckRegularFile(const std::string& path, std::string& error);

// What a write would replace at a path.
struct WriteTarget {
    bool exists = false;
    // The permission bits of the file that is there.
    mode_t mode = 0;
};

// Whether path may be written: nothing is there yet, or a regular file. False, with the
// reason in error, when something else is there.
bool CheckWriteTarget(const std::string& path, WriteTarget& target, std::string& error);

// Creates or truncates the regular file at path for writing, as fopen's "wb" does, but
// refuses whatever else is there. Null, with the reason in error, when it cannot.
std::FILE* CreateRegularFile(const std::string& path, std::string& error);
