#include <gtest/gtest.h>

#include <filesystem>

#include "state/FileBytes.h"
#include "support/NamedPipe.h"
#include "support/ScratchDir.h"

namespace {

TEST(FileBytes, ReadsAWholeFileAndRefusesWhatIsNoFileOrTooLarge)
{
    ScratchDir dir;
    const std::string file = dir.Write("state", "0123456789");
    std::filesystem::create_directory(dir.File("folder"));
    struct Case {
        std::string path;
        size_t limit;
        bool read;
        std::string result;  // the bytes, or the reason
    };
    const Case cases[] = {
        {file, 10, true, "0123456789"},
        {file, 9, false, "the file is too large"},
        {dir.File("folder"), 100, false, "not a regular file"},
        // Refused at once: a plain open would wait for a writer for good.
        {MakeNamedPipe(dir.File("pipe")), 100, false, "not a regular file"},
        {dir.File("none"), 100, false, "No such file or directory"},
    };
    const CDeadline deadline(20);
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes;
        std::string error;
        EXPECT_EQ(ReadFileBytes(c.path, c.limit, bytes, error), c.read) << c.path;
        EXPECT_EQ(c.read ? std::string(bytes.begin(), bytes.end()) : error, c.result) << c.path;
    }
}

}  // namespace
