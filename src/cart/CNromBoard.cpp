#include "cart/CNromBoard.h"

#include "core/CByteBuffer.h"

namespace {
constexpr int32_t PRG_PAGE_SIZE = 0x2000;
}

CNromBoard::CNromBoard(CByteBuffer& prgRom, CByteBuffer& chrMemory, bool chrRam, CByteBuffer& prgRam,
                       CByteBuffer& nameTableRam, bool verticalMirroring, CByteBuffer* fourScreenRam)
{
    m_cpuBanks.page[0] = prgRam.Length() >= PRG_PAGE_SIZE ? prgRam.Data() : nullptr;
    m_cpuBanks.writable[0] = m_cpuBanks.page[0] != nullptr;
    // A 16 KB image fills $8000-$BFFF and is seen again at $C000-$FFFF.
    const int32_t prgPages = prgRom.Length() / PRG_PAGE_SIZE;
    for (int i = 0; i < 4; ++i) {
        m_cpuBanks.page[1 + i] =
            prgPages > 0 ? prgRom.Data() + (i % prgPages) * PRG_PAGE_SIZE : nullptr;
    }

    uint8_t* chr = chrMemory.Data();
    const int32_t chrPages = chrMemory.Length() / CPpuBanks::PAGE_SIZE;
    for (int i = 0; i < 8; ++i) {
        m_ppuBanks.pattern[i] = chrPages > 0 ? chr + (i % chrPages) * CPpuBanks::PAGE_SIZE : nullptr;
    }
    m_ppuBanks.patternWritable = chrRam;

    // Vertical mirroring: $2000/$2800 share a page, $2400/$2C00 the other; horizontal: $2000/$2400
    // and $2800/$2C00.
    for (int i = 0; i < 4; ++i) {
        if (fourScreenRam) {
            m_ppuBanks.nameTable[i] = fourScreenRam->Data() + i * CPpuBanks::PAGE_SIZE;
        } else {
            const int page = verticalMirroring ? (i & 1) : (i >> 1);
            m_ppuBanks.nameTable[i] = nameTableRam.Data() + page * CPpuBanks::PAGE_SIZE;
        }
    }
}
