#include "headless/CWavSink.h"

#include <cstdio>

bool CWavSink::Open(const std::string& path)
{
    m_path = path;
    std::string error;
    if (!m_writer.Open(path, error)) {
        std::fprintf(stderr, "cannot create %s: %s\n", path.c_str(), error.c_str());
        return false;
    }
    return true;
}

void CWavSink::PlaySamples(const int16_t* samples, size_t count)
{
    // A failed write is remembered by the writer and reported when it closes.
    m_writer.Write(samples, count);
}

bool CWavSink::Close()
{
    if (!m_writer.IsOpen()) {
        return true;
    }
    if (!m_writer.Close()) {
        std::fprintf(stderr, "cannot write %s\n", m_path.c_str());
        return false;
    }
    return true;
}
