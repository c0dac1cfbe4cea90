// Fuzzes the header and image passes of the iNES loader on arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>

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
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzFile file(data, size);
    CQuietMessages messages;
    RomInfo info;
    if (!ReadRomHeader(file.Path(), info, messages)) {
        return 0;
    }
    CByteBuffer prg;
    CByteBuffer chr;
    prg.Resize(info.prgSize);
    chr.Resize(info.chrSize);
    LoadRomImage(file.Path(), info.prgSize, prg, info.chrSize, chr, info.trainer, info.chrRam, messages);
    return 0;
}
