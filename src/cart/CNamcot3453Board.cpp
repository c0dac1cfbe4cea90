#include "cart/CNamcot3453Board.h"

#include "state/CStateReader.h"
#include "state/CStateWriter.h"

namespace {
constexpr uint8_t TABLE_BIT = 0x40;
}  // namespace

void CNamcot3453Board::PowerOn()
{
    m_bHighTable = false;
    CNamcot3433Board::PowerOn();
}

void CNamcot3453Board::WriteRegister(uint16_t address, uint8_t value, int64_t cycle)
{
    if (address >= 0x8000) {
        m_bHighTable = (value & TABLE_BIT) != 0;
        MapNameTables();
    }
    CNamcot3433Board::WriteRegister(address, value, cycle);
}

void CNamcot3453Board::SaveRegisters(CStateWriter& writer) const
{
    CNamcot3433Board::SaveRegisters(writer);
    writer.WriteFlag(m_bHighTable);
}

void CNamcot3453Board::LoadRegisters(CStateReader& reader)
{
    CNamcot3433Board::LoadRegisters(reader);
    m_bHighTable = reader.ReadFlag();
}

void CNamcot3453Board::MapNameTables()
{
    SetMirroring(m_bHighTable ? Mirroring::OneScreenHigh : Mirroring::OneScreenLow);
}
