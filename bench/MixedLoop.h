#pragma once
#include <cstdint>

// The CPU benchmarks' program: at $8000, a loop of loads, stores, ALU, shifts, a branch, a
// cartridge read and a JSR to a routine in RAM at $0400.
namespace mixed_loop {

constexpr uint16_t LOOP_ADDRESS = 0x8000;
constexpr uint16_t ROUTINE_ADDRESS = 0x0400;

constexpr uint8_t LOOP[] = {
    0xA2, 0x10,       // $8000 loop:  LDX #$10
    0xBD, 0x00, 0x03, // $8002 inner: LDA $0300,X
    0x18,             //              CLC
    0x69, 0x03,       //              ADC #$03
    0x9D, 0x00, 0x03, //              STA $0300,X
    0x0A,             //              ASL A
    0x45, 0x10,       //              EOR $10
    0x85, 0x10,       //              STA $10
    0x46, 0x11,       //              LSR $11
    0x20, 0x00, 0x04, //              JSR $0400
    0xBD, 0x00, 0xC0, //              LDA $C000,X
    0x29, 0x7F,       //              AND #$7F
    0xCA,             //              DEX
    0xD0, 0xE5,       //              BNE inner
    0x4C, 0x00, 0x80, //              JMP loop
};

constexpr uint8_t ROUTINE[] = {
    0xE6, 0x20, // INC $20
    0xA4, 0x20, // LDY $20
    0xC0, 0x80, // CPY #$80
    0x90, 0x01, // BCC +1
    0xC8,       // INY
    0x60,       // RTS
};

} // namespace mixed_loop
