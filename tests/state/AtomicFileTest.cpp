#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "state/CAtomicFile.h"
#include "support/HeadlessRun.h"
#include "support/NamedPipe.h"
#include "support/ScratchDir.h"

namespace {

// Fails the nth call of one step with an errno value.
class CFaultyFile : public CAtomicFile {
public:
    CFaultyFile(FileStep step, int nth, int error) : m_step(step), m_nNth(nth), m_nError(error) {}

protected:
    int Check(FileStep step) override { return step == m_step && ++m_nCalls == m_nNth ? m_nError : 0; }

private:
    FileStep m_step;
    int m_nNth;
    int m_nError;
    int m_nCalls = 0;
};

std::vector<std::string> FilesIn(const ScratchDir& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// More than two of the pieces the file is written in.
std::vector<uint8_t> NewContents()
{
    std::vector<uint8_t> bytes(CAtomicFile::CHUNK_SIZE * 2 + 100);
    for (size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<uint8_t>(i * 7);
    }
    return bytes;
}

TEST(AtomicFile, ReplacesTheFileWithAllOfTheNewBytes)
{
    ScratchDir dir;
    const std::string path = dir.Write("slot1.state", "old");
    const std::vector<uint8_t> bytes = NewContents();
    CAtomicFile file;
    std::string error;
    ASSERT_TRUE(file.Write(path, bytes, error)) << error;
    EXPECT_EQ(ReadAll(path), std::string(bytes.begin(), bytes.end()));
    EXPECT_EQ(FilesIn(dir), std::vector<std::string>{"slot1.state"});
}

TEST(AtomicFile, AFailureAtAnyStepKeepsTheOldFileAndLeavesNoTemporaryFile)
{
    struct Case {
        const char* name;
        FileStep step;
        int nth;
        int error;
        const char* message;  // before ": " and the error's text
    };
    const Case cases[] = {
        {"folder not writable", FileStep::Create, 1, EACCES, "cannot create a file in "},
        {"disk full at once", FileStep::Write, 1, ENOSPC, "cannot write "},
        {"disk full part-way", FileStep::Write, 2, ENOSPC, "cannot write "},
        {"sync", FileStep::Sync, 1, EIO, "cannot write "},
        {"close", FileStep::Close, 1, EIO, "cannot write "},
        {"rename", FileStep::Rename, 1, EXDEV, "cannot replace "},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        const std::string path = dir.Write("slot1.state", "old");
        CFaultyFile file(c.step, c.nth, c.error);
        std::string error;
        EXPECT_FALSE(file.Write(path, NewContents(), error)) << c.name;
        const std::string target = c.step == FileStep::Create ? dir.Path().string() : path;
        EXPECT_EQ(error, c.message + target + ": " + std::strerror(c.error)) << c.name;
        EXPECT_EQ(ReadAll(path), "old") << c.name;
        EXPECT_EQ(FilesIn(dir), std::vector<std::string>{"slot1.state"}) << c.name;
    }
}

mode_t Permissions(const std::string& path)
{
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 0777;
}

TEST(AtomicFile, ReportsWhatTheSystemRefusesAndReplacesNoOtherKindOfFile)
{
    ScratchDir dir;
    std::filesystem::create_directory(dir.File("taken.state"));
    const std::string pipe = MakeNamedPipe(dir.File("pipe.state"));
    std::filesystem::create_symlink("/dev/null", dir.File("device.state"));
    struct Case {
        std::string path;
        std::string error;
    };
    const Case cases[] = {
        {dir.File("missing/slot1.state"),
         "cannot create a file in " + dir.File("missing") + ": No such file or directory"},
        {dir.File("taken.state"), "cannot replace " + dir.File("taken.state") + ": not a regular file"},
        {pipe, "cannot replace " + pipe + ": not a regular file"},
        // A link is followed, and what it names is no file to replace either.
        {dir.File("device.state"), "cannot replace " + dir.File("device.state") + ": not a regular file"},
    };
    for (const Case& c : cases) {
        CAtomicFile file;
        std::string error;
        EXPECT_FALSE(file.Write(c.path, NewContents(), error)) << c.path;
        EXPECT_EQ(error, c.error);
    }
    EXPECT_EQ(FilesIn(dir), (std::vector<std::string>{"device.state", "pipe.state", "taken.state"}));
    EXPECT_TRUE(std::filesystem::is_directory(dir.File("taken.state")));
    EXPECT_TRUE(IsNamedPipe(pipe));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.File("device.state")));
}

// The link stays, and the file it names, once all links are followed, takes the new bytes; a
// link to nothing yet makes the file it names.
TEST(AtomicFile, WritesThroughALinkToTheFileItNames)
{
    ScratchDir dir;
    std::filesystem::create_directory(dir.File("saves"));
    const std::string real = dir.Write("saves/real.sav", "old");
    const std::string sibling = dir.Write("saves/sibling.sav", "old");
    std::filesystem::create_symlink(real, dir.File("absolute.sav"));
    std::filesystem::create_symlink("sibling.sav", dir.File("saves/relative.sav"));
    std::filesystem::create_symlink("saves/relative.sav", dir.File("chain.sav"));
    std::filesystem::create_symlink("saves/made.sav", dir.File("dangling.sav"));
    struct Case {
        std::string link;
        std::string target;
    };
    const Case cases[] = {
        {dir.File("absolute.sav"), real},
        {dir.File("saves/relative.sav"), sibling},
        {dir.File("chain.sav"), sibling},
        {dir.File("dangling.sav"), dir.File("saves/made.sav")},
    };
    for (const Case& c : cases) {
        const std::string text = "written through " + c.link;
        CAtomicFile file;
        std::string error;
        ASSERT_TRUE(file.Write(c.link, std::vector<uint8_t>(text.begin(), text.end()), error))
            << c.link << ": " << error;
        EXPECT_TRUE(std::filesystem::is_symlink(c.link)) << c.link;
        EXPECT_EQ(ReadAll(c.target), text) << c.link;
    }
    EXPECT_EQ(FilesIn(dir), (std::vector<std::string>{"absolute.sav", "chain.sav", "dangling.sav", "saves"}));
    std::vector<std::string> saves;
    for (const auto& entry : std::filesystem::directory_iterator(dir.File("saves"))) {
        saves.push_back(entry.path().filename().string());
    }
    std::sort(saves.begin(), saves.end());
    EXPECT_EQ(saves, (std::vector<std::string>{"made.sav", "real.sav", "relative.sav", "sibling.sav"}));
}

// The new file has the old one's permissions; one its owner may not write is refused and kept.
// The bits are checked here, since root would be let through by the system itself.
TEST(AtomicFile, KeepsTheOldPermissionsAndRefusesAReadOnlyFile)
{
    struct Case {
        mode_t mode;
        bool written;
    };
    const Case cases[] = {{0600, true}, {0640, true}, {0604, true}, {0755, true}, {0200, true},
                          {0444, false}, {0400, false}, {0066, false}};
    for (const Case& c : cases) {
        ScratchDir dir;
        const std::string path = dir.Write("game.sav", "old");
        std::filesystem::permissions(path, static_cast<std::filesystem::perms>(c.mode));
        CAtomicFile file;
        std::string error;
        EXPECT_EQ(file.Write(path, NewContents(), error), c.written) << std::oct << c.mode;
        EXPECT_EQ(Permissions(path), c.mode) << std::oct << c.mode;
        if (!c.written) {
            EXPECT_EQ(error, "cannot replace " + path + ": the file is read-only");
            EXPECT_EQ(ReadAll(path), "old") << std::oct << c.mode;
        }
        EXPECT_EQ(FilesIn(dir), std::vector<std::string>{"game.sav"}) << std::oct << c.mode;
    }
}

// A process id that no running process has: a child that has ended and been reaped.
pid_t EndedProcess()
{
    const pid_t child = ::fork();
    if (child == 0) {
        ::_exit(0);
    }
    ::waitpid(child, nullptr, 0);
    return child;
}

// A write killed part-way leaves its temporary file; the next write to that file removes such
// files of writers that have ended, and nothing else.
TEST(AtomicFile, RemovesTheTemporaryFilesOfEndedWritersOnly)
{
    ScratchDir dir;
    const std::string ended = std::to_string(EndedProcess());
    const std::string path = dir.Write("slot1.state", "old");
    const std::vector<std::string> kept = {
        "slot1.state.1.tmp",                 // process 1 always runs
        "slot1.state." + ended + ".tmp.bak",
        "slot1.state.x" + ended + ".tmp",
        "slot2.state." + ended + ".tmp",     // another file's
        "slot1.state." + ended + ".5.tmp",
    };
    for (const std::string& name : kept) {
        dir.Write(name, "kept");
    }
    dir.Write("slot1.state." + ended + ".tmp", "left over");
    CAtomicFile file;
    std::string error;
    ASSERT_TRUE(file.Write(path, NewContents(), error)) << error;
    std::vector<std::string> expected = kept;
    expected.push_back("slot1.state");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(FilesIn(dir), expected);
}

}  // namespace
