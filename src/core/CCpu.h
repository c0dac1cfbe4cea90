#pragma once
#include <cstdint>

class CMemoryBus;

// The 6502-family CPU: no decimal arithmetic, no maskable interrupt, a 16-bit stack pointer.
// Every access goes through the bus; each instruction adds its cycles to the caller's counter.
class CCpu {
public:
    ~CCpu() { m_pBus = nullptr; }

    void SetBus(CMemoryBus* bus) { m_pBus = bus; }
    void Reset();
    // Executes the instruction at PC; false, with nothing but the opcode changed, for an
    // undefined opcode.
    bool Step(int32_t& cycles) { FetchOpcode(); return Execute(cycles); }
    // Step in two halves, for a caller that looks at each opcode before it runs (a trace):
    // FetchOpcode reads the byte at PC once into m_opcode; Execute runs m_opcode.
    uint8_t FetchOpcode();
    bool Execute(int32_t& cycles);
    void Nmi(int32_t& cycles);

    uint8_t A() const { return m_a; }
    uint8_t X() const { return m_x; }
    uint8_t Y() const { return m_y; }
    uint16_t PC() const { return m_pc; }
    uint8_t Opcode() const { return m_opcode; }
    uint8_t P() const { return m_p; }
    uint16_t SP() const { return m_sp; }
    // Register access for test harnesses and automated test entry points.
    void SetRegisters(uint8_t a, uint8_t x, uint8_t y, uint8_t p, uint16_t sp, uint16_t pc);

private:
    uint8_t m_a = 0;
    uint8_t m_x = 0;
    uint8_t m_y = 0;
    uint16_t m_pc = 0;
    uint8_t m_opcode = 0;
    uint8_t m_p = 0;
    uint16_t m_sp = 0;
    CMemoryBus* m_pBus = nullptr;
};
