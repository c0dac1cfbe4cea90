#pragma once
#include "cart/CLatchBoard.h"

// AxROM (mapper 7): a 32 KB bank from latch bits 0-2 (and bit 3 on the 512 KB form homebrew
// uses), and one screen of name-table RAM chosen by bit 4.
class CAxromBoard final : public CLatchBoard<CAxromBoard> {
public:
    using CLatchBoard::CLatchBoard;

protected:
    void UpdateBanks() override;
};
