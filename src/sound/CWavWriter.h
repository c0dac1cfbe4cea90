#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

// Streams 16-bit mono PCM at OUTPUT_RATE_HZ into a RIFF/WAVE file. The header's sizes are
// written when the file is closed. Every step reports failure by its return value.
class CWavWriter {
public:
    CWavWriter() = default;
    // Closes the file if it is still open.
    ~CWavWriter();
    CWavWriter(const CWavWriter&) = delete;
    CWavWriter& operator=(const CWavWriter&) = delete;

    // Creates or truncates path and writes a header for no samples yet. False, with the reason
    // in error, when it cannot; anything there but a regular file is refused.
    bool Open(const std::string& path, std::string& error);
    // False when the file is not open, the disk refuses, or the data would outgrow the
    // format's 32-bit sizes (then nothing is written). Close reports an earlier failure too.
    bool Write(const int16_t* samples, size_t count);
    // Writes the final sizes and closes the file; false if any of it failed.
    bool Close();

    bool IsOpen() const { return m_pFile != nullptr; }
    uint32_t SampleCount() const { return m_nDataBytes / 2; }

private:
    bool WriteHeader();

    FILE* m_pFile = nullptr;
    uint32_t m_nDataBytes = 0;
    // A write has failed since Open: Close reports it even if the rest succeeds.
    bool m_bFailed = false;
};
