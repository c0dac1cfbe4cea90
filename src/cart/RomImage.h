#pragma once
#include <cstdint>
#include <span>
#include <string>

#include "cart/RomInfo.h"

class CByteBuffer;
class IMessageService;

// Header pass: reads the 16-byte iNES header of the file at path into info. Returns false,
// with a message shown and info untouched, when the file cannot be opened (only a regular file
// can be), is not an iNES image, or is shorter than its header announces.
bool ReadRomHeader(const std::string& path, RomInfo& info, IMessageService& messages);

// Image pass: copies the PRG data and, unless the cartridge has pattern RAM, the CHR data of
// the file at path into buffers the caller has already sized. Writes are the buffers'
// bounded 16-bit-index writes; bytes missing from the file read as 0xFF. Returns false, with
// a message shown and the buffers untouched, when the file cannot be opened.
bool LoadRomImage(const std::string& path, int32_t prgSize, CByteBuffer& prgRom,
                  int32_t chrSize, CByteBuffer& chrRom, bool trainer, bool chrRam,
                  IMessageService& messages);

// The same two passes over an image in memory (one read out of an archive); "Unable to open ROM
// file" cannot happen, and bytes missing from the image read as 0xFF.
bool ReadRomHeader(std::span<const uint8_t> image, RomInfo& info, IMessageService& messages);
void LoadRomImage(std::span<const uint8_t> image, int32_t prgSize, CByteBuffer& prgRom, int32_t chrSize,
                  CByteBuffer& chrRom, bool trainer, bool chrRam);
