#pragma once
#include <cstdint>

// What the CPU bus needs of the picture processor: its registers at $2000-$2007 and $4014.
class IPpuPort {
public:
    virtual uint8_t ReadRegister(uint16_t address) = 0;
    virtual void WriteRegister(uint16_t address, uint8_t value) = 0;

protected:
    ~IPpuPort() = default;
};
