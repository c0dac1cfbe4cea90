#pragma once
#include <cstdint>

class CByteBuffer;
class CMapper;
class IPpuPort;
class IJoypadPort;

// The CPU's address decoder: 2 KB RAM and its mirrors, the PPU registers, the joypad ports
// and the cartridge.
class CMemoryBus {
public:
    ~CMemoryBus() { m_pCpuRam = nullptr; }

    void Connect(CByteBuffer* cpuRam, CMapper* mapper, IPpuPort* ppu, IJoypadPort* joypad1,
                 IJoypadPort* joypad2);
    uint8_t Read(uint16_t address);
    void Write(uint16_t address, uint8_t value);
    uint16_t Read16(uint16_t address);

private:
    CByteBuffer* m_pCpuRam = nullptr;
    CMapper* m_pMapper = nullptr;
    IPpuPort* m_pPpu = nullptr;
    IJoypadPort* m_pJoypad1 = nullptr;
    IJoypadPort* m_pJoypad2 = nullptr;
};
