#include "headless/CRunnerOutput.h"

#include "state/RegularFile.h"

bool CRunnerOutput::Open(const std::string& path)
{
    m_path = path;
    if (path.empty()) {
        return true;
    }
    std::string error;
    m_pFile.reset(CreateRegularFile(path, error));
    if (!m_pFile) {
        std::fprintf(stderr, "cannot create %s: %s\n", path.c_str(), error.c_str());
        return false;
    }
    return true;
}

bool CRunnerOutput::Close()
{
    if (!m_pFile) {
        return true;
    }
    const bool written = std::fflush(m_pFile.get()) == 0 && !std::ferror(m_pFile.get());
    m_pFile.reset();
    if (!written) {
        std::fprintf(stderr, "cannot write %s\n", m_path.c_str());
    }
    return written;
}
