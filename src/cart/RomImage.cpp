#include "cart/RomImage.h"

#include <cstdio>

#include "core/CByteBuffer.h"
#include "platform/IMessageService.h"
#include "state/RegularFile.h"

namespace {

constexpr int32_t HEADER_SIZE = 16;
constexpr int32_t TRAINER_SIZE = 512;
constexpr int32_t PRG_BANK_SIZE = 16384;
constexpr int32_t CHR_BANK_SIZE = 8192;

const char* const MSG_UNABLE_TO_OPEN = "Unable to open ROM file\n";

// One byte from the file; past the end the end-of-file value's low byte, 0xFF.
uint8_t ReadByte(std::FILE* file)
{
    return static_cast<uint8_t>(std::fgetc(file));
}

// The image file opened for reading ("rb"), or null when it cannot be. It is checked first to
// be a regular file: a named pipe would wait for a writer for good, and no other kind of file
// holds an image.
std::FILE* OpenImage(const std::string& path)
{
    std::string reason;
    return CheckRegularFile(path, reason) ? std::fopen(path.c_str(), "rb") : nullptr;
}

long FileLength(std::FILE* file)
{
    if (std::fseek(file, 0, SEEK_END) != 0) {
        return -1;
    }
    return std::ftell(file);
}

// Bytes the header announces: header, trainer, PRG and, for pattern ROM, CHR.
long AnnouncedLength(const uint8_t (&header)[HEADER_SIZE])
{
    long length = HEADER_SIZE + static_cast<long>(header[4]) * PRG_BANK_SIZE
                  + static_cast<long>(header[5]) * CHR_BANK_SIZE;
    if (header[6] & 0x04) {
        length += TRAINER_SIZE;
    }
    return length;
}

void CopyBytes(std::FILE* file, int32_t count, CByteBuffer& buffer)
{
    for (int32_t i = 0; i < count; ++i) {
        buffer.Write(static_cast<uint16_t>(i), ReadByte(file));
    }
}

// Checks a header against the image's length and fills info from it.
bool ParseHeader(const uint8_t (&header)[HEADER_SIZE], long length, RomInfo& info, IMessageService& messages)
{
    if (header[0] != 0x4E || header[1] != 0x45 || header[2] != 0x53 || header[3] != 0x1A) {
        messages.ShowMessage("Not a valid NES ROM file\n");
        return false;
    }
    if (length < AnnouncedLength(header)) {
        messages.ShowMessage("ROM file is truncated\n");
        return false;
    }

    info.prgSize = header[4] * PRG_BANK_SIZE;
    info.chrRam = header[5] == 0;
    info.chrSize = info.chrRam ? CHR_BANK_SIZE : header[5] * CHR_BANK_SIZE;
    info.mapperNumber = static_cast<uint8_t>((header[6] >> 4) | (header[7] & 0xF0));
    info.battery = (header[6] & 0x02) != 0;
    info.trainer = (header[6] & 0x04) != 0;
    info.fourScreen = (header[6] & 0x08) != 0;
    info.verticalMirroring = (header[6] & 0x01) != 0;
    return true;
}

} // namespace

bool ReadRomHeader(const std::string& path, RomInfo& info, IMessageService& messages)
{
    std::FILE* file = OpenImage(path);
    if (file == nullptr) {
        messages.ShowMessage(MSG_UNABLE_TO_OPEN);
        return false;
    }
    uint8_t header[HEADER_SIZE];
    for (uint8_t& byte : header) {
        byte = ReadByte(file);
    }
    const long fileLength = FileLength(file);
    std::fclose(file);
    return ParseHeader(header, fileLength, info, messages);
}

bool ReadRomHeader(std::span<const uint8_t> image, RomInfo& info, IMessageService& messages)
{
    uint8_t header[HEADER_SIZE];
    for (size_t i = 0; i < HEADER_SIZE; ++i) {
        header[i] = i < image.size() ? image[i] : 0xFF;
    }
    return ParseHeader(header, static_cast<long>(image.size()), info, messages);
}

bool LoadRomImage(const std::string& path, int32_t prgSize, CByteBuffer& prgRom,
                  int32_t chrSize, CByteBuffer& chrRom, bool trainer, bool chrRam,
                  IMessageService& messages)
{
    std::FILE* file = OpenImage(path);
    if (file == nullptr) {
        messages.ShowMessage(MSG_UNABLE_TO_OPEN);
        return false;
    }
    std::fseek(file, HEADER_SIZE + (trainer ? TRAINER_SIZE : 0), SEEK_SET);
    CopyBytes(file, prgSize, prgRom);
    if (!chrRam) {
        CopyBytes(file, chrSize, chrRom);
    }
    std::fclose(file);
    return true;
}

void LoadRomImage(std::span<const uint8_t> image, int32_t prgSize, CByteBuffer& prgRom, int32_t chrSize,
                  CByteBuffer& chrRom, bool trainer, bool chrRam)
{
    size_t offset = HEADER_SIZE + (trainer ? TRAINER_SIZE : 0);
    const auto copy = [&image, &offset](int32_t count, CByteBuffer& buffer) {
        for (int32_t i = 0; i < count; ++i, ++offset) {
            buffer.Write(static_cast<uint16_t>(i), offset < image.size() ? image[offset] : 0xFF);
        }
    };
    copy(prgSize, prgRom);
    if (!chrRam) {
        copy(chrSize, chrRom);
    }
}
