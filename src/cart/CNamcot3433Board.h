#pragma once
#include "cart/CNamco108Board.h"

// NAMCOT-3433/3443 (mapper 88): a Namco 108 with 128 KB of pattern ROM, the low 64 KB for the
// 2 KB banks at $0000-$0FFF and the high 64 KB for the 1 KB banks at $1000-$1FFF.
class CNamcot3433Board : public CBoardBase<CNamcot3433Board, CNamco108Board> {
public:
    using CBoardBase::CBoardBase;

protected:
    void MapChr() override;
};
