// Fuzzes the archive reader on arbitrary bytes, as a file and in memory, as the program opens
// an archive: listing the images, then reading one of them (the one a player picks, here
// chosen by the input's length), then the header and image passes over what was read.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "archive/CArchiveReader.h"
#include "cart/RomImage.h"
#include "cart/RomInfo.h"
#include "core/CByteBuffer.h"
#include "platform/IMessageService.h"
#include "FuzzFile.h"

namespace {
class CQuietMessages : public IMessageService {
public:
    void ShowMessage(std::string_view) override {}
};

void ReadOne(CArchiveReader& reader, size_t size)
{
    CQuietMessages messages;
    std::string error;
    std::vector<uint8_t> image;
    RomInfo info;
    if (!reader.Read(size % reader.Images().size(), image, error) || !ReadRomHeader(image, info, messages)) {
        return;
    }
    CByteBuffer prg;
    CByteBuffer chr;
    prg.Resize(info.prgSize);
    chr.Resize(info.chrSize);
    LoadRomImage(image, info.prgSize, prg, info.chrSize, chr, info.trainer, info.chrRam);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string error;
    CArchiveReader inMemory;
    if (inMemory.Open({data, size}, error)) {
        ReadOne(inMemory, size);
    }
    FuzzFile file(data, size);
    CArchiveReader fromFile;
    if (fromFile.Open(file.Path(), error)) {
        ReadOne(fromFile, size);
    }
    return 0;
}
