#include "VanishingFile.h"

#include <dlfcn.h>

#include <cstdio>

namespace {
// Constant-initialised, so an fopen before the program's static constructors finds it empty.
constinit std::string g_vanishingPath;
}  // namespace

void RemoveAfterNextOpen(const std::string& path)
{
    g_vanishingPath = path;
}

// Stands in for the C library's fopen in this test program and passes every call on to it.
extern "C" std::FILE* fopen(const char* path, const char* mode)
{
    using Fopen = std::FILE* (*)(const char*, const char*);
    static const auto realFopen = reinterpret_cast<Fopen>(dlsym(RTLD_NEXT, "fopen"));
    std::FILE* file = realFopen(path, mode);
    if (file && !g_vanishingPath.empty() && g_vanishingPath == path) {
        g_vanishingPath.clear();
        std::remove(path);
    }
    return file;
}
