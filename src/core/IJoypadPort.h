#pragma once
#include <cstdint>

// What the CPU bus needs of a controller port at $4016 or $4017.
class IJoypadPort {
public:
    virtual uint8_t Read(uint16_t address) = 0;
    virtual void Write(uint16_t address, uint8_t value) = 0;

protected:
    ~IJoypadPort() = default;
};
