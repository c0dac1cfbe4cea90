#pragma once
#include <cstdint>

// The cartridge's address decoding. Serves CPU addresses $6000-$FFFF and PPU pattern
// addresses $0000-$1FFF alike; the address alone tells the two apart.
class CMapper {
public:
    virtual ~CMapper() = default;
    virtual uint8_t Read(uint16_t /*address*/) { return 0; }
    virtual void Write(uint16_t /*address*/, uint8_t /*value*/) {}
};
