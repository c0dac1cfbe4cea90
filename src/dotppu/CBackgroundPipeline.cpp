#include "dotppu/CBackgroundPipeline.h"

#include "state/CStateReader.h"
#include "state/CStateWriter.h"

void CBackgroundPipeline::SaveState(CStateWriter& writer) const
{
    writer.Write8(m_nameByte);
    writer.Write8(m_attribute);
    writer.Write8(m_patternLowLatch);
    writer.Write8(m_patternHighLatch);
    writer.Write16(m_patternLow);
    writer.Write16(m_patternHigh);
    writer.Write16(m_attributeLow);
    writer.Write16(m_attributeHigh);
}

void CBackgroundPipeline::LoadState(CStateReader& reader)
{
    m_nameByte = reader.Read8();
    m_attribute = reader.Read8();
    m_patternLowLatch = reader.Read8();
    m_patternHighLatch = reader.Read8();
    m_patternLow = reader.Read16();
    m_patternHigh = reader.Read16();
    m_attributeLow = reader.Read16();
    m_attributeHigh = reader.Read16();
    if (m_attribute > 3) {
        reader.Reject("a background palette beyond 3");
    }
}
