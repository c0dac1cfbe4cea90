#pragma once
#include <cstdint>

class CStateReader;
class CStateWriter;

// The status register's flags. The register has no B flag and no bit 5: P keeps both set, as
// PHP and BRK push them; an interrupt pushes P without B.
namespace cycle_flags {
constexpr uint8_t C = 0x01;
constexpr uint8_t Z = 0x02;
constexpr uint8_t I = 0x04;
constexpr uint8_t D = 0x08; // kept, but the console's CPU has no decimal arithmetic
constexpr uint8_t B = 0x10;
constexpr uint8_t FIXED = 0x30; // B and bit 5
constexpr uint8_t V = 0x40;
constexpr uint8_t N = 0x80;
} // namespace cycle_flags

// Everything the cycle-exact CPU holds between two instructions: the registers, the last
// opcode, and the interrupt inputs' latches, so that a state restores mid-stream exactly.
struct CycleCpuRegisters {
    uint8_t a = 0;
    uint8_t x = 0;
    uint8_t y = 0;
    uint8_t p = cycle_flags::FIXED | cycle_flags::I;
    uint8_t s = 0;
    uint16_t pc = 0;
    uint8_t opcode = 0;
    bool nmiLine = false;      // the NMI input as last sampled, for the edge detector
    bool nmiEdge = false;      // an NMI edge seen and not yet served
    bool interruptDue = false; // the last poll found an interrupt: the next step serves it
    bool jammed = false;       // a JAM opcode halted the CPU

    // The section "CPUA" of a save state.
    void Save(CStateWriter& writer) const;
    // False, refusing the state, for values this CPU can never hold (P without its fixed bits,
    // a jam on an opcode that does not jam).
    bool Load(CStateReader& reader);
};
