#include "archive/CArchiveReader.h"

#include <archive.h>
#include <archive_entry.h>
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>

#include "state/RegularFile.h"

namespace {

constexpr size_t READ_BLOCK = 65536;

struct ArchiveFree {
    void operator()(struct archive* reader) const { archive_read_free(reader); }
};

bool EndsWith(const std::string& text, const std::string& ending)
{
    return text.size() >= ending.size() &&
           std::equal(ending.rbegin(), ending.rend(), text.rbegin(),
                      [](char wanted, char found) { return std::tolower(static_cast<unsigned char>(found)) == wanted; });
}

std::string Reason(struct archive* reader)
{
    const char* text = archive_error_string(reader);
    return text ? text : "unknown fault";
}

}  // namespace

bool CArchiveReader::IsArchivePath(const std::string& path)
{
    return EndsWith(path, ".zip") || EndsWith(path, ".7z") || EndsWith(path, ".gz");
}

bool CArchiveReader::Open(const std::string& path, std::string& error)
{
    m_path = path;
    m_bytes = {};
    // Checked first: the archive library would wait on a named pipe for good.
    if (std::string reason; !CheckRegularFile(path, reason)) {
        error = "the archive cannot be read (" + reason + ")";
        return false;
    }
    return Scan(nullptr, nullptr, error);
}

bool CArchiveReader::Open(std::span<const uint8_t> bytes, std::string& error)
{
    m_path.clear();
    m_bytes = bytes;
    return Scan(nullptr, nullptr, error);
}

bool CArchiveReader::Read(size_t index, std::vector<uint8_t>& image, std::string& error)
{
    if (index >= m_images.size()) {
        error = "no such image in the archive";
        return false;
    }
    return Scan(&index, &image, error);
}

bool CArchiveReader::OpenArchive(struct archive* reader)
{
    archive_read_support_filter_all(reader);
    archive_read_support_format_zip(reader);
    archive_read_support_format_7zip(reader);
    archive_read_support_format_tar(reader);
    // A single compressed file (game.nes.gz) is read as the raw format under its filter.
    archive_read_support_format_raw(reader);
    if (m_path.empty()) {
        return archive_read_open_memory(reader, m_bytes.data(), m_bytes.size()) == ARCHIVE_OK;
    }
    return archive_read_open_filename(reader, m_path.c_str(), READ_BLOCK) == ARCHIVE_OK;
}

bool CArchiveReader::Scan(const size_t* wanted, std::vector<uint8_t>* image, std::string& error)
{
    const std::unique_ptr<struct archive, ArchiveFree> owner(archive_read_new());
    struct archive* reader = owner.get();
    if (!reader || !OpenArchive(reader)) {
        error = "the archive cannot be read (" + (reader ? Reason(reader) : std::string("out of memory")) + ")";
        return false;
    }
    std::vector<std::string> images;
    struct archive_entry* entry = nullptr;
    int status = ARCHIVE_OK;
    while ((status = archive_read_next_header(reader, &entry)) == ARCHIVE_OK || status == ARCHIVE_WARN) {
        std::string name;
        if (archive_format(reader) == ARCHIVE_FORMAT_RAW) {
            // Anything is raw data: only a compressed single file counts.
            if (archive_filter_count(reader) < 2) {
                error = "not a zip, 7z or gz archive";
                return false;
            }
            name = std::filesystem::path(m_path.empty() ? "image.nes.gz" : m_path).stem().string();
        } else if (archive_entry_filetype(entry) == AE_IFREG && archive_entry_pathname(entry) &&
                   EndsWith(archive_entry_pathname(entry), ".nes")) {
            name = archive_entry_pathname(entry);
        } else {
            continue;
        }
        if (wanted && images.size() == *wanted) {
            const int64_t announced = archive_entry_size_is_set(entry) ? archive_entry_size(entry) : -1;
            return ReadImage(reader, name, announced, *image, error);
        }
        images.push_back(name);
    }
    if (status != ARCHIVE_EOF) {
        error = "the archive is damaged (" + Reason(reader) + ")";
        return false;
    }
    if (wanted) {
        error = "the archive changed while it was read";
        return false;
    }
    if (images.empty()) {
        error = "the archive holds no .nes cartridge image";
        return false;
    }
    m_images = std::move(images);
    return true;
}

bool CArchiveReader::ReadImage(struct archive* reader, const std::string& name, int64_t announced,
                               std::vector<uint8_t>& image, std::string& error)
{
    const std::string overLimit = "the cartridge image " + name + " is over 9 MB";
    if (announced > static_cast<int64_t>(MAX_IMAGE_SIZE)) {
        error = overLimit;
        return false;
    }
    std::vector<uint8_t> bytes;
    uint8_t block[READ_BLOCK];
    for (;;) {
        const la_ssize_t count = archive_read_data(reader, block, sizeof block);
        if (count < 0) {
            error = "the archive is damaged (" + Reason(reader) + ")";
            return false;
        }
        if (count == 0) {
            break;
        }
        if (bytes.size() + static_cast<size_t>(count) > MAX_IMAGE_SIZE) {
            error = overLimit;
            return false;
        }
        bytes.insert(bytes.end(), block, block + count);
    }
    image = std::move(bytes);
    return true;
}
