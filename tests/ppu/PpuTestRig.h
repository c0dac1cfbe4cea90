#pragma once
#include <array>
#include <cstdint>

#include "cart/CMapper.h"
#include "core/CByteBuffer.h"
#include "ppu/CPpu.h"

// Pattern memory as plain RAM: serves $0000-$1FFF from an array, keeps writes there and
// counts reads.
class CPatternMapper : public CMapper {
public:
    uint8_t Read(uint16_t address) override
    {
        ++m_nReads;
        return address < 0x2000 ? m_chr[address] : 0;
    }
    void Write(uint16_t address, uint8_t value) override
    {
        if (address < 0x2000) {
            m_chr[address] = value;
        }
    }

    std::array<uint8_t, 0x2000> m_chr{};
    int m_nReads = 0;
};

// A powered-on PPU with 2 KB CPU RAM and name-table RAM, reached through its registers.
class CPpuRig {
public:
    explicit CPpuRig(bool verticalMirroring = true, CMapper* mapper = nullptr, CScreen* screen = nullptr)
    {
        m_cpuRam.Resize(0x800);
        m_nameTableRam.Resize(0x800);
        m_ppu.PowerOn(m_cpuRam, m_nameTableRam, verticalMirroring, mapper ? mapper : &m_mapper, screen);
    }

    void SetAddress(uint16_t address)
    {
        m_ppu.WriteRegister(0x2006, static_cast<uint8_t>(address >> 8));
        m_ppu.WriteRegister(0x2006, static_cast<uint8_t>(address));
    }
    void WriteVram(uint16_t address, uint8_t value)
    {
        SetAddress(address);
        m_ppu.WriteRegister(0x2007, value);
    }
    // The byte at address, past the read buffer for addresses below the palette.
    uint8_t ReadVram(uint16_t address)
    {
        SetAddress(address);
        if (address < 0x3F00) {
            m_ppu.ReadRegister(0x2007);
        }
        return m_ppu.ReadRegister(0x2007);
    }

    CByteBuffer m_cpuRam;
    CByteBuffer m_nameTableRam;
    CPatternMapper m_mapper;
    CPpu m_ppu;
};
