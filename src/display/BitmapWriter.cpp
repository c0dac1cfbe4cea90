#include "display/BitmapWriter.h"

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/CDisplayDevice.h"
#include "platform/CPalette.h"
#include "platform/CSurface.h"
#include "platform/IMessageService.h"
#include "state/RegularFile.h"

namespace {

constexpr size_t FILE_HEADER_SIZE = 14;
constexpr size_t INFO_HEADER_SIZE = 40;
constexpr uint32_t PIXELS_PER_METRE = 10000;
constexpr uint32_t GREEN_MASK_565 = 0x07E0;

void Put16(uint8_t* at, uint32_t value)
{
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}

void Put32(uint8_t* at, uint32_t value)
{
    Put16(at, value);
    Put16(at + 2, value >> 16);
}

// Each row holds three bytes per pixel, padded with zeros to a multiple of four.
size_t RowBytes(int32_t width)
{
    return (3 * static_cast<size_t>(width) + 3) & ~size_t{3};
}

void WriteHeaders(std::FILE* file, const SurfaceDesc& desc, size_t imageBytes)
{
    std::array<uint8_t, FILE_HEADER_SIZE> fileHeader{};
    fileHeader[0] = 'B';
    fileHeader[1] = 'M';
    Put32(&fileHeader[2], static_cast<uint32_t>(FILE_HEADER_SIZE + INFO_HEADER_SIZE + imageBytes));
    Put32(&fileHeader[10], FILE_HEADER_SIZE + INFO_HEADER_SIZE);

    std::array<uint8_t, INFO_HEADER_SIZE> infoHeader{};
    Put32(&infoHeader[0], INFO_HEADER_SIZE);
    Put32(&infoHeader[4], static_cast<uint32_t>(desc.width));
    Put32(&infoHeader[8], static_cast<uint32_t>(desc.height));
    Put16(&infoHeader[12], 1);
    Put16(&infoHeader[14], 24);
    Put32(&infoHeader[24], PIXELS_PER_METRE);
    Put32(&infoHeader[28], PIXELS_PER_METRE);

    std::fwrite(fileHeader.data(), 1, fileHeader.size(), file);
    std::fwrite(infoHeader.data(), 1, infoHeader.size(), file);
}

// Bytes 0, 1 and 2 of each pixel, in memory order (blue, green, red); 32-bit pixels drop byte 3.
void ConvertDirectRow(const uint8_t* from, uint8_t* to, int32_t width, size_t bytesPerPixel)
{
    for (int32_t x = 0; x < width; ++x, from += bytesPerPixel, to += 3) {
        to[0] = from[0];
        to[1] = from[1];
        to[2] = from[2];
    }
}

// 16-bit pixels, 5-6-5 when the green mask says so and 5-5-5 otherwise, shifted up to 8 bits.
void ConvertRow16(const uint8_t* from, uint8_t* to, int32_t width, uint32_t greenMask)
{
    const bool is565 = greenMask == GREEN_MASK_565;
    for (int32_t x = 0; x < width; ++x, from += 2, to += 3) {
        const uint32_t p = from[0] | (uint32_t{from[1]} << 8);
        to[0] = static_cast<uint8_t>((p & 0x1F) << 3);
        if (is565) {
            to[1] = static_cast<uint8_t>(((p >> 5) & 0x3F) << 2);
            to[2] = static_cast<uint8_t>((p >> 11) << 3);
        } else {
            to[1] = static_cast<uint8_t>(((p >> 5) & 0x1F) << 3);
            to[2] = static_cast<uint8_t>(((p >> 10) & 0x1F) << 3);
        }
    }
}

void ConvertRow8(const uint8_t* from, uint8_t* to, int32_t width, const std::array<PaletteEntry, 256>& entries)
{
    for (int32_t x = 0; x < width; ++x, to += 3) {
        const PaletteEntry& entry = entries[from[x]];
        to[0] = entry.blue;
        to[1] = entry.green;
        to[2] = entry.red;
    }
}

// The colours of 8-bit pixels, from the palette attached to paletteSurface; false after
// reporting why there are none.
bool ReadPaletteEntries(CDisplayDevice& device, IMessageService& messages, const CSurface* paletteSurface,
                        std::array<PaletteEntry, 256>& entries)
{
    if (!paletteSurface) {
        messages.ShowMessage("No Front Buffer for 8-bit BMP save");
        return false;
    }
    std::shared_ptr<CPalette> palette;
    if (device.GetPalette(*paletteSurface, palette) != DISPLAY_OK || !palette) {
        messages.ShowMessage("Surface - Couldn't get palette for 8-bit Bitmap Save");
        return false;
    }
    entries = palette->Entries();
    return true;
}

// Fills buffer with the surface's rows, bottom row first.
void ConvertRows(const LockRecord& lock, const SurfaceDesc& desc, const std::array<PaletteEntry, 256>& entries,
                 std::vector<uint8_t>& buffer)
{
    const size_t rowBytes = RowBytes(desc.width);
    for (int32_t y = 0; y < desc.height; ++y) {
        const uint8_t* from = lock.address + static_cast<ptrdiff_t>(y) * desc.pitch;
        uint8_t* to = buffer.data() + static_cast<size_t>(desc.height - 1 - y) * rowBytes;
        switch (desc.bitsPerPixel) {
        case 32:
            ConvertDirectRow(from, to, desc.width, 4);
            break;
        case 24:
            ConvertDirectRow(from, to, desc.width, 3);
            break;
        case 16:
            ConvertRow16(from, to, desc.width, desc.greenMask);
            break;
        default:
            ConvertRow8(from, to, desc.width, entries);
            break;
        }
    }
}

}  // namespace

int32_t SaveSurfaceBitmap(CDisplayDevice& device, IMessageService& messages, CSurface& surface,
                          const CSurface* paletteSurface, const char* fileName)
{
    std::string reason;
    std::FILE* file = CreateRegularFile(fileName, reason);
    if (!file) {
        messages.ShowMessage("Surface - Could not open output file for Bitmap: Screenshot.bmp!");
        return 0;
    }
    WriteSurfaceBitmap(device, messages, surface, paletteSurface, file);
    std::fclose(file);
    return 1;
}

int32_t WriteSurfaceBitmap(CDisplayDevice& device, IMessageService& messages, CSurface& surface,
                           const CSurface* paletteSurface, std::FILE* file)
{
    SurfaceDesc desc;
    if (device.GetSurfaceDesc(surface, desc) != DISPLAY_OK) {
        messages.ShowMessage("Couldn't get surface ddsd for bitmap save");
        return 0;
    }
    std::vector<uint8_t> buffer(RowBytes(desc.width) * static_cast<size_t>(desc.height));
    WriteHeaders(file, desc, buffer.size());

    std::array<PaletteEntry, 256> entries{};
    switch (desc.bitsPerPixel) {
    case 8:
        if (!ReadPaletteEntries(device, messages, paletteSurface, entries)) {
            return 0;
        }
        break;
    case 16:
    case 24:
    case 32:
        break;
    default:
        return 1;
    }

    LockRecord lock;
    if (device.Lock(surface, lock) != DISPLAY_OK || !lock.address) {
        messages.ShowMessage("Couldn't lock source");
        return 0;
    }
    ConvertRows(lock, desc, entries, buffer);
    std::fwrite(buffer.data(), 1, buffer.size(), file);
    device.Unlock(surface);
    return 1;
}
