#include "cart/CBatteryFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <sys/stat.h>

#include "cart/CCpuBanks.h"
#include "state/CAtomicFile.h"
#include "state/FileBytes.h"

std::string CBatteryFile::FileName(const std::string& imageName, uint64_t hash)
{
    const size_t dot = imageName.find_last_of('.');
    const std::string stem = dot == std::string::npos || dot == 0 ? imageName : imageName.substr(0, dot);
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, "-%016llx.sav", static_cast<unsigned long long>(hash));
    return stem + suffix;
}

bool CBatteryFile::Open(const std::string& path, std::span<uint8_t> ram, double framesPerSecond, std::string& error)
{
    m_path.clear();
    m_ram = ram;
    m_bLoaded = false;
    m_bDirty = false;
    m_nQuietFrames = 0;
    m_nUnwrittenFrames = 0;
    // Rounded down: the file is written by the time the seconds are up.
    m_nMaxUnwrittenFrames = std::max(1, static_cast<int>(MAX_UNWRITTEN_SECONDS * framesPerSecond));
    if (path.empty()) {
        return true;
    }
    struct stat info {};
    if (stat(path.c_str(), &info) != 0 && errno == ENOENT) {
        m_path = path;
        return true;
    }
    std::vector<uint8_t> bytes;
    if (!ReadFileBytes(path, ram.size() + 1, bytes, error)) {
        error = "save " + path + " not loaded: " + error;
        return false;
    }
    if (bytes.size() != ram.size()) {
        error = "save " + path + " not loaded: it holds " + std::to_string(bytes.size()) +
                " bytes, the cartridge's RAM " + std::to_string(ram.size());
        return false;
    }
    std::copy(bytes.begin(), bytes.end(), ram.begin());
    m_path = path;
    m_bLoaded = true;
    return true;
}

void CBatteryFile::Written(CCpuBanks& banks)
{
    if (banks.written) {
        banks.written = false;
        m_bDirty = !m_path.empty();
        m_nQuietFrames = 0;
    }
}

bool CBatteryFile::OnFrame(CCpuBanks& banks, std::string& error)
{
    Written(banks);
    if (!m_bDirty) {
        return true;
    }
    ++m_nQuietFrames;
    ++m_nUnwrittenFrames;
    if (m_nQuietFrames < WRITE_DELAY_FRAMES && m_nUnwrittenFrames < m_nMaxUnwrittenFrames) {
        return true;
    }
    return Flush(error);
}

bool CBatteryFile::Flush(std::string& error)
{
    if (!m_bDirty) {
        return true;
    }
    // Counted afresh either way: a write that failed is tried again when the next one falls due,
    // not every frame.
    m_nQuietFrames = 0;
    m_nUnwrittenFrames = 0;
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(m_path).parent_path(), ignored);
    CAtomicFile file;
    if (!file.Write(m_path, m_ram, error)) {
        error = "cannot write save " + m_path + ": " + error;
        return false;
    }
    m_bDirty = false;
    return true;
}
