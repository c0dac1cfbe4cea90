#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct archive;

// Cartridge images inside an archive: a zip or 7z archive (also tar, and those compressed),
// or one gzip-compressed image. Open lists the .nes images in the archive's order; Read
// reads one of them. Nothing is read whole before it is asked for, and an image over
// MAX_IMAGE_SIZE is refused before more than that is read.
class CArchiveReader {
public:
    // The largest board's PRG ROM (8 MB) with room for its header, trainer and pattern memory.
    static constexpr size_t MAX_IMAGE_SIZE = 9u << 20;

    // A path ending in .zip, .7z or .gz (any case).
    static bool IsArchivePath(const std::string& path);

    // The archive at path, or in memory (kept by the caller until the reader is done).
    // False, with the reason in error, when it cannot be read (only a regular file can be) or
    // holds no .nes image.
    bool Open(const std::string& path, std::string& error);
    bool Open(std::span<const uint8_t> bytes, std::string& error);
    // The images' names, as the archive gives them.
    const std::vector<std::string>& Images() const { return m_images; }
    // Reads image index (of Images()). False, with the reason in error, when the archive is
    // damaged or the image is over MAX_IMAGE_SIZE.
    bool Read(size_t index, std::vector<uint8_t>& image, std::string& error);

private:
    // One pass over the archive: lists the images, or, with wanted set, reads that image into
    // image and stops.
    bool Scan(const size_t* wanted, std::vector<uint8_t>* image, std::string& error);
    bool OpenArchive(struct archive* reader);
    static bool ReadImage(struct archive* reader, const std::string& name, int64_t announced,
                          std::vector<uint8_t>& image, std::string& error);

    std::string m_path;
    std::span<const uint8_t> m_bytes;
    std::vector<std::string> m_images;
};
