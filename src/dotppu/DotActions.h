#pragma once
#include <array>
#include <cstdint>

// What a rendering line (the visible lines and the pre-render line, rendering on) does at each
// of its 341 dots, as bits. A fetch takes two dots: its address goes out on the odd dot (where
// a board watching A12 sees it) and the byte comes back on the even dot.
namespace dot_action {
constexpr uint32_t PIXEL = 1u << 0;
constexpr uint32_t SHIFT = 1u << 1;
constexpr uint32_t RELOAD = 1u << 2;
constexpr uint32_t ADDRESS_NAME = 1u << 3;
constexpr uint32_t READ_NAME = 1u << 4;
constexpr uint32_t ADDRESS_ATTRIBUTE = 1u << 5;
constexpr uint32_t READ_ATTRIBUTE = 1u << 6;
constexpr uint32_t ADDRESS_LOW = 1u << 7;
constexpr uint32_t READ_LOW = 1u << 8;
constexpr uint32_t ADDRESS_HIGH = 1u << 9;
constexpr uint32_t READ_HIGH = 1u << 10;
constexpr uint32_t INCREMENT_X = 1u << 11;
constexpr uint32_t INCREMENT_Y = 1u << 12;
constexpr uint32_t COPY_X = 1u << 13;
constexpr uint32_t COPY_Y = 1u << 14;  // pre-render line only
constexpr uint32_t CLEAR_SECONDARY = 1u << 15;
constexpr uint32_t EVALUATE_BEGIN = 1u << 16;
constexpr uint32_t EVALUATE_READ = 1u << 17;
constexpr uint32_t EVALUATE_WRITE = 1u << 18;
constexpr uint32_t SPRITES_BEGIN = 1u << 19;
// The sprite fetches' two unused name-table reads, from v as it stands (dot 257's before the
// horizontal copy).
constexpr uint32_t SPRITE_ADDRESS_NAME = 1u << 20;
constexpr uint32_t SPRITE_ADDRESS_LOW = 1u << 21;
constexpr uint32_t SPRITE_READ_LOW = 1u << 22;
constexpr uint32_t SPRITE_ADDRESS_HIGH = 1u << 23;
constexpr uint32_t SPRITE_READ_HIGH = 1u << 24;
// OAMADDR is held at 0 and the OAM bus shows the secondary OAM byte being fetched.
constexpr uint32_t SPRITE_FETCH = 1u << 25;
// The OAM bus shows secondary OAM's first byte.
constexpr uint32_t SECONDARY_FIRST = 1u << 26;
// The OAM bus reads $FF while secondary OAM is cleared.
constexpr uint32_t BUS_CLEAR = 1u << 27;
// The sprite units start counting (they are told only when their state is kept stale).
constexpr uint32_t SPRITES_COUNT = 1u << 28;

// Groups, so a dot skips whole kinds of work it has none of.
constexpr uint32_t FETCH = ADDRESS_NAME | READ_NAME | ADDRESS_ATTRIBUTE | READ_ATTRIBUTE | ADDRESS_LOW | READ_LOW |
                           ADDRESS_HIGH | READ_HIGH | SPRITE_ADDRESS_NAME;
constexpr uint32_t SCROLL_STEP = INCREMENT_X | INCREMENT_Y | COPY_X | COPY_Y;
constexpr uint32_t EVALUATION = BUS_CLEAR | CLEAR_SECONDARY | EVALUATE_BEGIN | EVALUATE_READ | EVALUATE_WRITE;
constexpr uint32_t SPRITE_WORK = SPRITES_BEGIN | SPRITE_ADDRESS_LOW | SPRITE_READ_LOW | SPRITE_ADDRESS_HIGH |
                                 SPRITE_READ_HIGH | SPRITE_FETCH | SECONDARY_FIRST | SPRITES_COUNT;

constexpr int LINE_DOTS = 341;

constexpr uint32_t BackgroundFetch(int dot)
{
    switch (dot & 7) {
    case 1: return ADDRESS_NAME;
    case 2: return READ_NAME;
    case 3: return ADDRESS_ATTRIBUTE;
    case 4: return READ_ATTRIBUTE;
    case 5: return ADDRESS_LOW;
    case 6: return READ_LOW;
    case 7: return ADDRESS_HIGH;
    default: return READ_HIGH | INCREMENT_X;
    }
}

constexpr uint32_t SpriteFetch(int dot)
{
    switch ((dot - 257) & 7) {
    case 0:
    case 2: return SPRITE_ADDRESS_NAME;
    case 4: return SPRITE_ADDRESS_LOW;
    case 5: return SPRITE_READ_LOW;
    case 6: return SPRITE_ADDRESS_HIGH;
    case 7: return SPRITE_READ_HIGH;
    default: return 0;
    }
}

constexpr uint32_t ActionsAt(int dot)
{
    uint32_t actions = 0;
    if (dot >= 1 && dot <= 256) {
        actions |= PIXEL | BackgroundFetch(dot);
    }
    if ((dot >= 2 && dot <= 257) || (dot >= 322 && dot <= 337)) {
        actions |= SHIFT;
    }
    if ((dot >= 9 && dot <= 257 && (dot & 7) == 1) || dot == 329 || dot == 337) {
        actions |= RELOAD;
    }
    if (dot >= 321 && dot <= 336) {
        actions |= BackgroundFetch(dot);
    }
    if (dot == 337 || dot == 339) {
        actions |= ADDRESS_NAME;
    }
    if (dot == 338 || dot == 340) {
        actions |= READ_NAME;
    }
    if (dot == 256) {
        actions |= INCREMENT_Y;
    }
    if (dot == 257) {
        actions |= COPY_X | SPRITES_BEGIN;
    }
    if (dot >= 280 && dot <= 304) {
        actions |= COPY_Y;
    }
    if (dot >= 1 && dot <= 64) {
        actions |= BUS_CLEAR | ((dot & 1) == 0 ? CLEAR_SECONDARY : 0);
    }
    if (dot == 65) {
        actions |= EVALUATE_BEGIN;
    }
    if (dot >= 65 && dot <= 256) {
        actions |= (dot & 1) ? EVALUATE_READ : EVALUATE_WRITE;
    }
    if (dot >= 257 && dot <= 320) {
        actions |= SPRITE_FETCH | SpriteFetch(dot);
    }
    if (dot == 0 || dot >= 321) {
        actions |= SECONDARY_FIRST;
    }
    if (dot == 339) {
        actions |= SPRITES_COUNT;
    }
    return actions;
}

constexpr std::array<uint32_t, LINE_DOTS> MakeTable()
{
    std::array<uint32_t, LINE_DOTS> table{};
    for (int dot = 0; dot < LINE_DOTS; ++dot) {
        table[dot] = ActionsAt(dot);
    }
    return table;
}

inline constexpr std::array<uint32_t, LINE_DOTS> TABLE = MakeTable();

// Blocks: the eight dots of a tile's or a sprite's fetch, 8k+1 to 8k+8, from dot 1 to 336.
constexpr int BLOCK_DOTS = 8;
constexpr int LAST_BLOCK_START = 329;
constexpr bool IsBlockStart(int dot)
{
    return (dot & 7) == 1 && dot <= LAST_BLOCK_START;
}

// Every action of the block that starts at `first`, and how many of its dots after the first shift.
struct Block {
    uint32_t actions;
    int laterShifts;
};

constexpr std::array<Block, 43> MakeBlocks()
{
    std::array<Block, 43> blocks{};
    for (int first = 1; first <= LAST_BLOCK_START; first += BLOCK_DOTS) {
        Block& block = blocks[first >> 3];
        for (int dot = first; dot < first + BLOCK_DOTS; ++dot) {
            block.actions |= ActionsAt(dot);
            block.laterShifts += dot > first && (ActionsAt(dot) & SHIFT) ? 1 : 0;
        }
    }
    return blocks;
}

inline constexpr std::array<Block, 43> BLOCKS = MakeBlocks();
static_assert(BLOCKS[0].laterShifts == 7 && BLOCKS[32].laterShifts == 0 && BLOCKS[41].laterShifts == 7);
static_assert(TABLE[8] == (PIXEL | SHIFT | READ_HIGH | INCREMENT_X | BUS_CLEAR | CLEAR_SECONDARY));
static_assert(TABLE[264] == (SPRITE_FETCH | SPRITE_READ_HIGH));
}  // namespace dot_action
