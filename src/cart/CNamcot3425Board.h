#pragma once
#include "cart/CNamco108Board.h"

// NAMCOT-3425 (mapper 95): a Namco 108 whose name tables follow the 2 KB pattern banks: bit 5
// of R0 chooses the console's page behind $2000-$27FF, bit 5 of R1 the one behind $2800-$2FFF.
class CNamcot3425Board final : public CBoardBase<CNamcot3425Board, CNamco108Board> {
public:
    using CBoardBase::CBoardBase;

protected:
    void MapNameTables() override;
};
