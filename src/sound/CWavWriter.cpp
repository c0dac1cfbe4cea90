#include "sound/CWavWriter.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "sound/SoundTiming.h"
#include "state/RegularFile.h"

namespace {

constexpr uint32_t HEADER_BYTES = 44;
constexpr uint16_t CHANNELS = 1;
constexpr uint16_t BITS_PER_SAMPLE = 16;
constexpr uint16_t BLOCK_ALIGN = CHANNELS * BITS_PER_SAMPLE / 8;
constexpr uint32_t SAMPLE_RATE = static_cast<uint32_t>(OUTPUT_RATE_HZ);
// The RIFF size field counts everything after itself.
constexpr uint32_t MAX_DATA_BYTES = 0xFFFFFFFFu - (HEADER_BYTES - 8);

void Put16(uint8_t* out, uint16_t value)
{
    out[0] = static_cast<uint8_t>(value);
    out[1] = static_cast<uint8_t>(value >> 8);
}

void Put32(uint8_t* out, uint32_t value)
{
    Put16(out, static_cast<uint16_t>(value));
    Put16(out + 2, static_cast<uint16_t>(value >> 16));
}

} // namespace

CWavWriter::~CWavWriter()
{
    Close();
}

bool CWavWriter::Open(const std::string& path, std::string& error)
{
    Close();
    m_pFile = CreateRegularFile(path, error);
    m_nDataBytes = 0;
    m_bFailed = false;
    if (m_pFile && !WriteHeader()) {
        error = std::strerror(errno);
        return false;
    }
    return m_pFile != nullptr;
}

bool CWavWriter::WriteHeader()
{
    std::array<uint8_t, HEADER_BYTES> header = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E',
                                                'f', 'm', 't', ' '};
    Put32(&header[4], HEADER_BYTES - 8 + m_nDataBytes);
    Put32(&header[16], 16);
    Put16(&header[20], 1);  // PCM
    Put16(&header[22], CHANNELS);
    Put32(&header[24], SAMPLE_RATE);
    Put32(&header[28], SAMPLE_RATE * BLOCK_ALIGN);
    Put16(&header[32], BLOCK_ALIGN);
    Put16(&header[34], BITS_PER_SAMPLE);
    header[36] = 'd';
    header[37] = 'a';
    header[38] = 't';
    header[39] = 'a';
    Put32(&header[40], m_nDataBytes);
    if (std::fwrite(header.data(), 1, header.size(), m_pFile) != header.size()) {
        m_bFailed = true;
    }
    return !m_bFailed;
}

bool CWavWriter::Write(const int16_t* samples, size_t count)
{
    if (m_pFile == nullptr || count > (MAX_DATA_BYTES - m_nDataBytes) / 2) {
        return false;
    }
    std::array<uint8_t, 2048> bytes;
    size_t done = 0;
    while (done < count) {
        const size_t n = std::min(count - done, bytes.size() / 2);
        for (size_t i = 0; i < n; ++i) {
            Put16(&bytes[2 * i], static_cast<uint16_t>(samples[done + i]));
        }
        if (std::fwrite(bytes.data(), 2, n, m_pFile) != n) {
            m_bFailed = true;
            return false;
        }
        done += n;
        m_nDataBytes += static_cast<uint32_t>(2 * n);
    }
    return true;
}

bool CWavWriter::Close()
{
    if (m_pFile == nullptr) {
        return false;
    }
    const bool rewound = std::fseek(m_pFile, 0, SEEK_SET) == 0;
    const bool written = rewound && WriteHeader();
    const bool closed = std::fclose(m_pFile) == 0;
    m_pFile = nullptr;
    return written && closed && !m_bFailed;
}
