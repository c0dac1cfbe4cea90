#include "cart/CCartridge.h"

#include <algorithm>

#include "cart/BoardFactory.h"
#include "cart/CartHeader.h"
#include "state/CStateReader.h"
#include "state/CStateWriter.h"
#include "state/FileBytes.h"
#include "state/Fnv1a.h"
#include "state/MemorySection.h"

namespace {
using memory_section::PATTERN_RAM_TAG;
using memory_section::SAVE_RAM_TAG;
constexpr uint32_t FOUR_SCREEN_TAG = StateTag("4SCR");
constexpr int32_t DEFAULT_PRG_RAM = 0x2000;
constexpr int32_t DEFAULT_CHR_RAM = 0x2000;
constexpr int32_t FOUR_SCREEN_SIZE = 0x1000;
constexpr uint16_t TRAINER_ADDRESS = 0x1000;
// No board here maps more than this; a larger image is refused before it is read.
constexpr size_t MAX_IMAGE_SIZE = 9u << 20;
// Boards bank RAM in 8 KB pages, pattern memory in 1 KB pages.
constexpr int32_t PRG_RAM_UNIT = 0x2000;

int32_t RoundUp(int32_t size, int32_t unit)
{
    return (size + unit - 1) / unit * unit;
}
}  // namespace

std::unique_ptr<CCartridge> CCartridge::Load(std::span<const uint8_t> image, const std::string& name,
                                             std::string& error)
{
    std::unique_ptr<CCartridge> cartridge(new CCartridge());
    cartridge->m_name = name;
    if (!cartridge->Build(image, error)) {
        return nullptr;
    }
    return cartridge;
}

std::unique_ptr<CCartridge> CCartridge::LoadFile(const std::string& path, std::string& error)
{
    std::vector<uint8_t> bytes;
    if (!ReadFileBytes(path, MAX_IMAGE_SIZE, bytes, error)) {
        return nullptr;
    }
    const size_t slash = path.find_last_of('/');
    return Load(bytes, slash == std::string::npos ? path : path.substr(slash + 1), error);
}

bool CCartridge::Build(std::span<const uint8_t> image, std::string& error)
{
    if (!ParseCartHeader(image, static_cast<int64_t>(image.size()), m_info, error)) {
        return false;
    }
    m_pType = FindBoard(m_info, error);
    if (!m_pType) {
        return false;
    }
    size_t offset = CART_HEADER_SIZE;
    if (m_info.trainer) {
        m_trainer.assign(image.begin() + offset, image.begin() + offset + CART_TRAINER_SIZE);
        offset += CART_TRAINER_SIZE;
    }
    const auto prgSize = static_cast<size_t>(m_info.prgRomSize);
    const auto chrSize = static_cast<size_t>(m_info.chrRomSize);
    m_prgRom.assign(image.begin() + offset, image.begin() + offset + prgSize);
    offset += prgSize;
    m_chr.assign(image.begin() + offset, image.begin() + offset + chrSize);
    m_nHash = Fnv1a64(m_prgRom);
    if (!m_chr.empty()) {
        m_nHash = Fnv1a64(m_chr, m_nHash);
    } else {
        const int32_t ramSize = m_info.chrRamSize + m_info.chrNvramSize;
        m_chr.assign(static_cast<size_t>(RoundUp(ramSize > 0 ? ramSize : DEFAULT_CHR_RAM, CBoard::CHR_PAGE)), 0);
    }
    int32_t prgRam = m_info.prgRamSize + m_info.prgNvramSize;
    if (!m_info.nes2 && m_pType->defaultPrgRam) {
        prgRam = DEFAULT_PRG_RAM;
    }
    prgRam = prgRam > 0 ? RoundUp(prgRam, PRG_RAM_UNIT) : 0;
    if (m_pType->chipRam > 0) {
        // RAM inside the board's chip: there whatever the header says, and only that much.
        prgRam = m_pType->chipRam;
    }
    m_prgRam.assign(static_cast<size_t>(prgRam), 0);
    if (!m_trainer.empty() && m_prgRam.size() >= TRAINER_ADDRESS + CART_TRAINER_SIZE) {
        std::copy(m_trainer.begin(), m_trainer.end(), m_prgRam.begin() + TRAINER_ADDRESS);
    }
    m_fourScreen.assign(m_info.mirroring == Mirroring::FourScreen ? FOUR_SCREEN_SIZE : 0, 0);
    return true;
}

CBoard& CCartridge::PlugIn(uint8_t* consoleNameTables)
{
    CBoardMemory memory;
    memory.prgRom = m_prgRom;
    memory.chr = m_chr;
    memory.chrRam = m_info.chrRomSize == 0;
    memory.prgRam = m_prgRam;
    memory.consoleNameTables = consoleNameTables;
    memory.fourScreen = m_fourScreen.empty() ? nullptr : m_fourScreen.data();
    memory.mirroring = m_info.mirroring;
    memory.verticalBit = m_info.verticalBit;
    memory.submapper = m_info.submapper;
    m_pBoard = m_pType->make(memory);
    m_pBoard->PowerOn();
    return *m_pBoard;
}

std::string CCartridge::Description() const
{
    std::string text = m_pType->name;
    if (!m_prgRam.empty()) {
        text += ", " + std::to_string(m_prgRam.size() / 1024) + " KB " + (m_info.battery ? "battery " : "") + "RAM";
    }
    return text;
}

std::string CCartridge::TimingNotice() const
{
    if (m_info.consoleType == 1 || m_info.consoleType == 2) {
        return "this cartridge is for Vs. System or PlayChoice hardware: it runs as on the NTSC console";
    }
    if (m_info.timing == CartTiming::Pal || m_info.timing == CartTiming::Dendy) {
        return "this cartridge is for PAL or Dendy consoles: it runs with NTSC timing";
    }
    return std::string();
}

namespace {
// Each RAM the cartridge has is one section; one it lacks has none.
void SaveIfAny(CStateWriter& writer, uint32_t tag, std::span<const uint8_t> bytes)
{
    if (!bytes.empty()) {
        SaveMemory(writer, tag, bytes);
    }
}

void ReadIfAny(CStateReader& reader, uint32_t tag, size_t size, std::vector<uint8_t>& bytes)
{
    if (size > 0) {
        ReadMemory(reader, tag, size, bytes);
    }
}
}  // namespace

void CCartridge::SaveState(CStateWriter& writer) const
{
    m_pBoard->SaveState(writer);
    SaveIfAny(writer, SAVE_RAM_TAG, m_prgRam);
    SaveIfAny(writer, PATTERN_RAM_TAG, ChrRam());
    SaveIfAny(writer, FOUR_SCREEN_TAG, m_fourScreen);
}

void CCartridge::ReadState(CStateReader& reader, CStaged& staged) const
{
    staged.board = m_pBoard->Clone();
    // A board without registers may come from a state made before boards had sections.
    if (m_pBoard->HasRegisters() || reader.HasSection(CBoard::STATE_TAG)) {
        staged.board->LoadState(reader);
    }
    ReadIfAny(reader, SAVE_RAM_TAG, m_prgRam.size(), staged.prgRam);
    ReadIfAny(reader, PATTERN_RAM_TAG, ChrRam().size(), staged.chrRam);
    ReadIfAny(reader, FOUR_SCREEN_TAG, m_fourScreen.size(), staged.fourScreen);
}

CBoard& CCartridge::ApplyState(CStaged& staged)
{
    std::copy(staged.prgRam.begin(), staged.prgRam.end(), m_prgRam.begin());
    std::copy(staged.chrRam.begin(), staged.chrRam.end(), m_chr.begin());
    std::copy(staged.fourScreen.begin(), staged.fourScreen.end(), m_fourScreen.begin());
    m_pBoard = std::move(staged.board);
    m_pBoard->RefreshBanks();
    return *m_pBoard;
}
