// Fuzzes the cartridge loader with iNES and NES 2.0 headers on every board, and each board
// on the accurate machine: the input is a header (its mapper steered to a board the machine
// has, half the time; mapper 4 with NES 2.0 submapper 1 is the MMC6), then writes to
// $4020-$FFFF (address, value) made between a few frames.
#include <algorithm>
#include <cstddef>
#include <iterator>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "accurate/CAccurateMachine.h"
#include "cart/CCartridge.h"
#include "input/CJoypad.h"

namespace {
constexpr size_t HEADER_SIZE = 16;
constexpr size_t MAX_IMAGE = 2u << 20;
constexpr uint16_t BOARDS[] = {0, 1, 2, 3, 4, 7, 9, 10, 11, 34, 66, 69, 71, 76, 79, 88, 95, 118, 119, 154, 206, 232};
constexpr int FRAMES = 4;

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
    }
    // The body the header announces (as an iNES 1 header reads it), its bytes counting up, so
    // the image is usually long enough; a NES 2.0 header may still ask for more and be refused.
    const size_t announced = (image[6] & 4 ? 512u : 0u) + image[4] * size_t{16384} + image[5] * size_t{8192};
    const size_t body = std::min(MAX_IMAGE, announced);
    for (size_t i = 0; i < body; ++i) {
        image.push_back(static_cast<uint8_t>(i * 7));
    }
    return image;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < HEADER_SIZE) {
        return 0;
    }
    const size_t used = HEADER_SIZE;
    const std::vector<uint8_t> image = Image(data);
    std::string error;
    auto cartridge = CCartridge::Load(image, "fuzz.nes", error);
    if (!cartridge) {
        return 0;
    }
    CJoypad pad1;
    CJoypad pad2;
    auto machine = std::make_unique<CAccurateMachine>();
    machine->PowerOn(std::move(cartridge), pad1, pad2, nullptr);
    const size_t writes = (size - used) / 3;
    for (int frame = 0; frame < FRAMES; ++frame) {
        for (size_t i = frame * writes / FRAMES; i < (frame + 1) * writes / FRAMES; ++i) {
            const uint8_t* write = data + used + i * 3;
            const uint16_t address = static_cast<uint16_t>(0x4020 + (write[0] | write[1] << 8) % (0x10000 - 0x4020));
            machine->Bus().Write(address, write[2]);
        }
        if (!machine->RunFrame()) {
            break;
        }
    }
    return 0;
}
