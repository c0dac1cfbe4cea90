#pragma once
#include "cart/CNamco108Board.h"

// NAMCOT-3446 (mapper 76): a Namco 108 whose R2-R5 choose 2 KB pattern banks at $0000, $0800,
// $1000 and $1800 (up to 128 KB); R0 and R1 choose nothing.
class CNamcot3446Board final : public CBoardBase<CNamcot3446Board, CNamco108Board> {
public:
    using CBoardBase::CBoardBase;

protected:
    void MapChr() override;
};
