#include <gtest/gtest.h>

#include <archive.h>
#include <archive_entry.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "archive/CArchiveReader.h"
#include "support/NamedPipe.h"
#include "support/ScratchDir.h"

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

// An image of the size given, its bytes telling it from others.
std::string Image(size_t size, char fill)
{
    std::string image(size, fill);
    image.replace(0, 4, "NES\x1A");
    return image;
}

// Writes entries into an archive file with libarchive's writer; setUp chooses the format and
// any filter.
std::string WriteArchive(const ScratchDir& dir, const std::string& name, const Entries& entries,
                         const std::function<void(struct archive*)>& setUp)
{
    const std::string path = dir.File(name);
    struct archive* writer = archive_write_new();
    setUp(writer);
    EXPECT_EQ(archive_write_open_filename(writer, path.c_str()), ARCHIVE_OK) << archive_error_string(writer);
    for (const auto& [entryName, bytes] : entries) {
        struct archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, entryName.c_str());
        archive_entry_set_size(entry, static_cast<la_int64_t>(bytes.size()));
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_perm(entry, 0644);
        EXPECT_EQ(archive_write_header(writer, entry), ARCHIVE_OK) << archive_error_string(writer);
        archive_write_data(writer, bytes.data(), bytes.size());
        archive_entry_free(entry);
    }
    archive_write_close(writer);
    archive_write_free(writer);
    return path;
}

void Zip(struct archive* writer)
{
    archive_write_set_format_zip(writer);
}

void SevenZip(struct archive* writer)
{
    archive_write_set_format_7zip(writer);
}

// One file, gzip-compressed.
void Gzip(struct archive* writer)
{
    archive_write_set_format_raw(writer);
    archive_write_add_filter_gzip(writer);
}

std::vector<uint8_t> Bytes(const std::string& text)
{
    return {text.begin(), text.end()};
}

TEST(ArchiveReader, ReadsTheImageOfAZipA7zAndAGzipFileFromDiskAndMemory)
{
    struct Case {
        const char* file;
        void (*setUp)(struct archive*);
        Entries entries;
        const char* name;
    };
    const std::string image = Image(24592, 'g');
    const Case cases[] = {
        {"game.zip", Zip, {{"readme.txt", "hello"}, {"game.nes", image}}, "game.nes"},
        {"game.7z", SevenZip, {{"roms/Game.NES", image}}, "roms/Game.NES"},
        {"game.nes.gz", Gzip, {{"data", image}}, "game.nes"},
    };
    ScratchDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = WriteArchive(dir, c.file, c.entries, c.setUp);
        EXPECT_TRUE(CArchiveReader::IsArchivePath(path));
        CArchiveReader reader;
        std::string error;
        ASSERT_TRUE(reader.Open(path, error)) << error;
        EXPECT_EQ(reader.Images(), std::vector<std::string>{c.name});
        std::vector<uint8_t> read;
        ASSERT_TRUE(reader.Read(0, read, error)) << error;
        EXPECT_EQ(read, Bytes(image));

        std::ifstream file(path, std::ios::binary);
        const std::vector<uint8_t> archive((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        CArchiveReader inMemory;
        ASSERT_TRUE(inMemory.Open(archive, error)) << error;
        ASSERT_TRUE(inMemory.Read(0, read, error)) << error;
        EXPECT_EQ(read, Bytes(image));
    }
    EXPECT_FALSE(CArchiveReader::IsArchivePath("game.nes"));
}

TEST(ArchiveReader, ListsEveryImageInOrderAndReadsTheOneChosen)
{
    ScratchDir dir;
    const std::string path = WriteArchive(
        dir, "several.zip",
        {{"first.nes", Image(100, 'a')}, {"notes.txt", "x"}, {"more/second.Nes", Image(200, 'b')}, {"third.nes", Image(300, 'c')}},
        Zip);
    CArchiveReader reader;
    std::string error;
    ASSERT_TRUE(reader.Open(path, error)) << error;
    EXPECT_EQ(reader.Images(), (std::vector<std::string>{"first.nes", "more/second.Nes", "third.nes"}));
    std::vector<uint8_t> read;
    ASSERT_TRUE(reader.Read(1, read, error)) << error;
    EXPECT_EQ(read, Bytes(Image(200, 'b')));
    EXPECT_FALSE(reader.Read(3, read, error));
}

TEST(ArchiveReader, RefusesWhatItCannotUseWithAClearReason)
{
    ScratchDir dir;
    const std::string oversized = Image(CArchiveReader::MAX_IMAGE_SIZE + 1, 'z');
    // Bytes that do not compress, so the damage lands in the data.
    std::string noise = Image(40000, 'q');
    std::mt19937 random(5);
    for (size_t i = 4; i < noise.size(); ++i) {
        noise[i] = static_cast<char>(random());
    }
    const std::string good = WriteArchive(dir, "good.zip", {{"game.nes", noise}}, Zip);
    std::ifstream file(good, std::ios::binary);
    std::string damaged((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The compressed data is overwritten; the headers stay.
    damaged.replace(20000, 200, 200, '\x5A');

    struct Case {
        const char* what;
        std::string path;
        const char* reason;
    };
    const Case cases[] = {
        {"no image", WriteArchive(dir, "none.zip", {{"readme.txt", "hello"}}, Zip), "holds no .nes cartridge image"},
        {"too large, size announced", WriteArchive(dir, "large.zip", {{"big.nes", oversized}}, Zip),
         "the cartridge image big.nes is over 9 MB"},
        {"too large, size found by reading", WriteArchive(dir, "big.nes.gz", {{"data", oversized}}, Gzip),
         "the cartridge image big.nes is over 9 MB"},
        {"damaged", dir.Write("damaged.zip", damaged), "damaged"},
        {"not an archive", dir.Write("plain.zip", std::string(5000, 'x')), "not a zip, 7z or gz archive"},
        {"missing", dir.File("missing.zip"), "cannot be read"},
        // Refused at once: the archive library would wait for a writer for good.
        {"a named pipe", MakeNamedPipe(dir.File("pipe.zip")), "the archive cannot be read (not a regular file)"},
    };
    const CDeadline deadline(20);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CArchiveReader reader;
        std::string error;
        std::vector<uint8_t> image;
        const bool read = reader.Open(c.path, error) && reader.Read(0, image, error);
        EXPECT_FALSE(read);
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_TRUE(image.empty());
    }
}

}  // namespace
