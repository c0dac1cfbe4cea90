// Fuzzes the cartridge loader with iNES and NES 2.0 headers on every board, and each board
// on the accurate machine: the input is a header (its mapper steered to a board the machine
// has, half the time; mapper 4 with NES 2.0 submapper 1 is the MMC6), then writes to
// $4020-$FFFF (address, value, pause). A small program at the end of every 8 KB PRG bank, so
// that any banking leaves it at $E000-$FFFF, makes the writes from a table in RAM with
// rendering on and interrupts taken; the table is refilled between frames until every write
// is made.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "accurate/CAccurateMachine.h"
#include "cart/CCartridge.h"
#include "input/CJoypad.h"

namespace {
constexpr size_t HEADER_SIZE = 16;
constexpr size_t MAX_IMAGE = 2u << 20;
constexpr uint16_t BOARDS[] = {0, 1, 2, 3, 4, 7, 9, 10, 11, 28, 30, 34, 66, 69, 71, 76, 79, 88, 95, 118, 119, 154, 185, 206, 218, 232};
constexpr size_t PRG_BANK = 8192;
constexpr size_t TRAINER_SIZE = 512;
// An input write: address (low, high), value, then the pause after it (256 - 1 loops of
// five cycles, 0 for 256).
constexpr size_t WRITE_SIZE = 4;

// The program's RAM: the number of table rows still to write (cleared when they are made),
// and the table, a page for each byte of a write.
constexpr uint16_t ROWS = 0x0010;
constexpr uint16_t TABLE = 0x0300;
constexpr size_t TABLE_ROWS = 64;
// A table takes under three frames; more means the board left the program.
constexpr int FRAMES_PER_TABLE = 4;

// Runs at $FF00; vectors at $FFFA.
constexpr uint16_t PROGRAM_ORIGIN = 0xFF00;
constexpr uint8_t PROGRAM[] = {
    0x78,             // FF00 reset: SEI
    0xD8,             //            CLD
    0xA2, 0xFF,       //            LDX #$FF
    0x9A,             //            TXS
    0xA9, 0x40,       //            LDA #$40      no frame interrupt
    0x8D, 0x17, 0x40, //            STA $4017
    0x2C, 0x02, 0x20, // FF0A       BIT $2002     two vertical blanks: the picture unit is ready
    0x10, 0xFB,       //            BPL FF0A
    0x2C, 0x02, 0x20, // FF0F       BIT $2002
    0x10, 0xFB,       //            BPL FF0F
    0xA9, 0x88,       //            LDA #$88      NMI on, sprites from $1000 (A12 rises per line)
    0x8D, 0x00, 0x20, //            STA $2000
    0xA9, 0x1E,       //            LDA #$1E      background and sprites shown
    0x8D, 0x01, 0x20, //            STA $2001
    0xA5, 0x10,       // FF1E main: LDA $10       rows to write
    0xF0, 0xFC,       //            BEQ FF1E
    0xA2, 0x00,       //            LDX #0
    0xBD, 0x00, 0x03, // FF24 row:  LDA $0300,X   address low
    0x85, 0x00,       //            STA $00
    0xBD, 0x00, 0x04, //            LDA $0400,X   address high
    0x85, 0x01,       //            STA $01
    0xBD, 0x00, 0x05, //            LDA $0500,X   value
    0xA0, 0x00,       //            LDY #0
    0x58,             //            CLI           an interrupt pending is taken after the write
    0x91, 0x00,       //            STA ($00),Y
    0xBC, 0x00, 0x06, //            LDY $0600,X   pause
    0x88,             // FF39       DEY
    0xD0, 0xFD,       //            BNE FF39
    0xE8,             //            INX
    0xE4, 0x10,       //            CPX $10
    0xD0, 0xE3,       //            BNE FF24
    0xA9, 0x00,       //            LDA #0        all made
    0x85, 0x10,       //            STA $10
    0x4C, 0x1E, 0xFF, //            JMP FF1E
    0x86, 0x05,       // FF48 irq:  STX $05
    0x48,             //            PHA
    0xBA,             //            TSX
    0xBD, 0x02, 0x01, //            LDA $0102,X   the P pushed: return with interrupts off,
    0x09, 0x04,       //            ORA #$04      so a line the board holds low is taken
    0x9D, 0x02, 0x01, //            STA $0102,X   once per write, not for ever
    0x68,             //            PLA
    0xA6, 0x05,       //            LDX $05
    0x40,             // FF57 nmi:  RTI
};
constexpr uint8_t VECTORS[] = {0x57, 0xFF, 0x00, 0xFF, 0x48, 0xFF};

std::vector<uint8_t> Image(const uint8_t* data)
{
    std::vector<uint8_t> image(data, data + HEADER_SIZE);
    image[0] = 'N';
    image[1] = 'E';
    image[2] = 'S';
    image[3] = 0x1A;
    if (image[15] & 1) {
        const uint16_t mapper = BOARDS[(image[15] >> 1) % std::size(BOARDS)];
        image[6] = static_cast<uint8_t>((image[6] & 0x0F) | (mapper & 0x0F) << 4);
        image[7] = static_cast<uint8_t>((image[7] & 0x0F) | (mapper & 0xF0));
        image[8] &= 0xF0;
        // Byte 15 has steered; an old header's bytes 12-15 must be zero for its upper nibble.
        image[15] = 0;
        if ((image[7] & 0x0C) != 0x08) {
            std::fill(image.begin() + 12, image.end(), uint8_t{0});
        }
    }
    // The body the header announces (as an iNES 1 header reads it), its bytes counting up, so
    // the image is usually long enough; a NES 2.0 header may still ask for more and be refused.
    const size_t trainer = image[6] & 4 ? TRAINER_SIZE : 0;
    const size_t prg = image[4] * size_t{16384};
    const size_t body = std::min(MAX_IMAGE, trainer + prg + image[5] * size_t{8192});
    for (size_t i = 0; i < body; ++i) {
        image.push_back(static_cast<uint8_t>(i * 7));
    }
    // The program at the end of every PRG bank the image holds.
    const size_t prgEnd = std::min(image.size(), HEADER_SIZE + trainer + prg);
    for (size_t bank = HEADER_SIZE + trainer; bank + PRG_BANK <= prgEnd; bank += PRG_BANK) {
        const auto start = image.begin() + static_cast<ptrdiff_t>(bank);
        std::copy(std::begin(PROGRAM), std::end(PROGRAM), start + (PROGRAM_ORIGIN & (PRG_BANK - 1)));
        std::copy(std::begin(VECTORS), std::end(VECTORS), start + PRG_BANK - std::size(VECTORS));
    }
    return image;
}

// Puts the writes into the program's table.
void FillTable(std::array<uint8_t, 0x800>& ram, const uint8_t* writes, size_t rows)
{
    for (size_t row = 0; row < rows; ++row) {
        const uint8_t* write = writes + row * WRITE_SIZE;
        const uint16_t address = static_cast<uint16_t>(0x4020 + (write[0] | write[1] << 8) % (0x10000 - 0x4020));
        ram[TABLE + row] = static_cast<uint8_t>(address);
        ram[TABLE + 0x100 + row] = static_cast<uint8_t>(address >> 8);
        ram[TABLE + 0x200 + row] = write[2];
        ram[TABLE + 0x300 + row] = write[3];
    }
    ram[ROWS] = static_cast<uint8_t>(rows);
}

// Runs frames until the program has made the table's writes; false when it does not.
bool RunTable(CAccurateMachine& machine)
{
    for (int frame = 0; machine.Bus().Ram()[ROWS] != 0; ++frame) {
        if (frame == FRAMES_PER_TABLE || !machine.RunFrame()) {
            return false;
        }
    }
    return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < HEADER_SIZE) {
        return 0;
    }
    const std::vector<uint8_t> image = Image(data);
    std::string error;
    auto cartridge = CCartridge::Load(image, "fuzz.nes", error);
    if (!cartridge) {
        return 0;
    }
    CJoypad pad1;
    CJoypad pad2;
    auto machine = std::make_unique<CAccurateMachine>();
    machine->PowerOn(std::move(cartridge), pad1, pad2);
    const size_t writes = (size - HEADER_SIZE) / WRITE_SIZE;
    for (size_t first = 0; first < writes; first += TABLE_ROWS) {
        FillTable(machine->Bus().Ram(), data + HEADER_SIZE + first * WRITE_SIZE, std::min(TABLE_ROWS, writes - first));
        if (!RunTable(*machine)) {
            return 0;
        }
    }
    // A frame more, for what the last writes set going.
    machine->RunFrame();
    return 0;
}
