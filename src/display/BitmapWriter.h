#pragma once
#include <cstdint>
#include <cstdio>

class CDisplayDevice;
class CSurface;
class IMessageService;

// Writes surface as an uncompressed 24-bit BMP file named fileName, replacing any regular file
// of that name; 8-bit pixels take their colours from paletteSurface's palette. Returns 1 when
// the file could be created (whether or not the picture could be written), 0 otherwise: also
// when something other than a regular file has that name (a named pipe, a device, a folder).
int32_t SaveSurfaceBitmap(CDisplayDevice& device, IMessageService& messages, CSurface& surface,
                          const CSurface* paletteSurface, const char* fileName);

// Writes the BMP headers and pixel rows of surface to file. Returns 0 after a failure that
// it reported (whatever was written stays), 1 otherwise, also for a depth it does not
// convert (headers only).
int32_t WriteSurfaceBitmap(CDisplayDevice& device, IMessageService& messages, CSurface& surface,
                           const CSurface* paletteSurface, std::FILE* file);
