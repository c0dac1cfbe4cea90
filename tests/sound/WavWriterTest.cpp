#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "sound/CWavWriter.h"
#include "support/NamedPipe.h"

namespace {

class WavWriterTest : public testing::Test {
protected:
    WavWriterTest()
        : m_path(std::filesystem::temp_directory_path() /
                 ("velocanth_wav_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                  "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".wav"))
    {
    }
    ~WavWriterTest() override { std::filesystem::remove_all(m_path); }

    std::vector<uint8_t> FileBytes() const
    {
        std::ifstream file(m_path, std::ios::binary);
        return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    }

    std::filesystem::path m_path;
    std::string m_error;
};

// Makes every file write past limit bytes fail, as a full disk does (with EFBIG instead of
// the signal that would end the program), until the scope is left.
class CFileSizeLimit {
public:
    explicit CFileSizeLimit(rlim_t limit) : m_oldHandler(std::signal(SIGXFSZ, SIG_IGN))
    {
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        const rlimit limited{limit, m_old.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~CFileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    CFileSizeLimit(const CFileSizeLimit&) = delete;
    CFileSizeLimit& operator=(const CFileSizeLimit&) = delete;

private:
    rlimit m_old{};
    void (*m_oldHandler)(int);
};

// A canonical 44-byte header: PCM, one channel, 48,000 Hz, 16 bits; little-endian samples.
TEST_F(WavWriterTest, WritesAHeaderForPcm16Mono48kHzAndTheSamples)
{
    CWavWriter writer;
    ASSERT_TRUE(writer.Open(m_path.string(), m_error));
    const int16_t first[] = {1, -2};
    const int16_t second[] = {0x1234};
    ASSERT_TRUE(writer.Write(first, 2));
    ASSERT_TRUE(writer.Write(second, 1));
    EXPECT_EQ(writer.SampleCount(), 3u);
    ASSERT_TRUE(writer.Close());
    const std::vector<uint8_t> expected = {
        'R', 'I', 'F', 'F', 42, 0, 0, 0, 'W', 'A', 'V', 'E',
        'f', 'm', 't', ' ', 16, 0, 0, 0,
        1, 0,                    // PCM
        1, 0,                    // one channel
        0x80, 0xBB, 0, 0,        // 48,000 samples a second
        0x00, 0x77, 0x01, 0,     // 96,000 bytes a second
        2, 0, 16, 0,             // block of 2 bytes, 16 bits
        'd', 'a', 't', 'a', 6, 0, 0, 0,
        0x01, 0x00, 0xFE, 0xFF, 0x34, 0x12};
    EXPECT_EQ(FileBytes(), expected);
}

// The sizes are right however the samples came, and right for none.
TEST_F(WavWriterTest, SizesCountEverySampleWritten)
{
    for (size_t total : {0u, 5000u}) {
        CWavWriter writer;
        ASSERT_TRUE(writer.Open(m_path.string(), m_error));
        const std::vector<int16_t> block(700, -1);
        for (size_t done = 0; done < total; done += 700) {
            ASSERT_TRUE(writer.Write(block.data(), std::min<size_t>(700, total - done)));
        }
        ASSERT_TRUE(writer.Close());
        const std::vector<uint8_t> bytes = FileBytes();
        ASSERT_EQ(bytes.size(), 44 + 2 * total);
        auto at = [&bytes](size_t i) {
            return bytes[i] | bytes[i + 1] << 8 | bytes[i + 2] << 16 | bytes[i + 3] << 24;
        };
        EXPECT_EQ(static_cast<size_t>(at(4)), 36 + 2 * total);
        EXPECT_EQ(static_cast<size_t>(at(40)), 2 * total);
    }
}

TEST_F(WavWriterTest, ReportsFailures)
{
    const int16_t samples[] = {1, 2, 3};
    CWavWriter writer;
    EXPECT_FALSE(writer.Write(samples, 3));
    EXPECT_FALSE(writer.Close());
    EXPECT_FALSE(writer.Open((m_path / "no_such_folder" / "out.wav").string(), m_error));
    EXPECT_EQ(m_error, "No such file or directory");
    EXPECT_FALSE(writer.IsOpen());

    // A full disk shows at the latest when the buffered bytes go out on Close.
    const CFileSizeLimit limit(4096);
    CWavWriter full;
    ASSERT_TRUE(full.Open(m_path.string(), m_error)) << m_error;
    const std::vector<int16_t> block(100000, 7);
    const bool written = full.Write(block.data(), block.size());
    EXPECT_FALSE(written && full.Close());
}

// A named pipe with no reader is refused at once, not waited on; a device or a folder is no
// file to write either, and stays as it was.
TEST_F(WavWriterTest, RefusesWhatIsNoRegularFile)
{
    std::filesystem::create_directory(m_path);
    std::vector<std::string> paths = {MakeNamedPipe((m_path / "pipe.wav").string()), m_path.string()};
    if (std::filesystem::is_character_file("/dev/full")) {
        paths.emplace_back("/dev/full");
    }
    const CDeadline deadline(20);
    for (const std::string& path : paths) {
        CWavWriter writer;
        EXPECT_FALSE(writer.Open(path, m_error)) << path;
        EXPECT_EQ(m_error, "not a regular file") << path;
        EXPECT_FALSE(writer.IsOpen()) << path;
    }
    EXPECT_TRUE(IsNamedPipe(paths[0]));
    EXPECT_TRUE(std::filesystem::is_directory(m_path));
    std::filesystem::remove_all(m_path);
}

// The format's sizes are 32-bit: a block that would pass 4 GB is refused, nothing written.
TEST_F(WavWriterTest, RefusesDataBeyondTheFormatsSize)
{
    const int16_t samples[] = {5};
    CWavWriter writer;
    ASSERT_TRUE(writer.Open(m_path.string(), m_error));
    EXPECT_FALSE(writer.Write(samples, size_t{1} << 31));
    EXPECT_TRUE(writer.Write(samples, 1));
    EXPECT_TRUE(writer.Close());
    EXPECT_EQ(FileBytes().size(), 46u);
}

} // namespace
