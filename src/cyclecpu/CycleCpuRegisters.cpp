#include "cyclecpu/CycleCpuRegisters.h"

#include "cyclecpu/CycleOpcodeTable.h"
#include "state/CStateReader.h"
#include "state/CStateWriter.h"
#include "state/StateFormat.h"

namespace {
constexpr uint32_t STATE_TAG = StateTag("CPUA");
} // namespace

void CycleCpuRegisters::Save(CStateWriter& writer) const
{
    writer.BeginSection(STATE_TAG);
    writer.Write8(a);
    writer.Write8(x);
    writer.Write8(y);
    writer.Write8(p);
    writer.Write8(s);
    writer.Write16(pc);
    writer.Write8(opcode);
    writer.WriteFlag(nmiLine);
    writer.WriteFlag(nmiEdge);
    writer.WriteFlag(interruptDue);
    writer.WriteFlag(jammed);
    writer.EndSection();
}

bool CycleCpuRegisters::Load(CStateReader& reader)
{
    reader.EnterSection(STATE_TAG);
    a = reader.Read8();
    x = reader.Read8();
    y = reader.Read8();
    p = reader.Read8();
    s = reader.Read8();
    pc = reader.Read16();
    opcode = reader.Read8();
    nmiLine = reader.ReadFlag();
    nmiEdge = reader.ReadFlag();
    interruptDue = reader.ReadFlag();
    jammed = reader.ReadFlag();
    if ((p & cycle_flags::FIXED) != cycle_flags::FIXED) {
        reader.Reject("a status register without B and bit 5 set");
    }
    if (jammed && cycle_opcodes::TABLE[opcode].operation != cycle_opcodes::Operation::JAM) {
        reader.Reject("a CPU halted on an opcode that does not halt it");
    }
    return reader.LeaveSection();
}
