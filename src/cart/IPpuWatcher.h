#pragma once
#include <cstdint>

// A board that follows the picture unit beyond its pattern reads: told of each CPU write to the
// unit's registers ($2000-$2007, the address taken modulo 8), and of each background name-table
// fetch as its address goes out (every tile's, the two prefetched tiles' and the two that end a
// line), before that tile's attribute and pattern reads, so the board may switch what they
// take. Both come with the picture unit's dot count at that moment.
class IPpuWatcher {
public:
    virtual void OnRegisterWrite(uint8_t /*reg*/, uint8_t /*value*/, int64_t /*dot*/) {}
    virtual void OnNameFetch(uint16_t /*address*/, int64_t /*dot*/) {}

protected:
    ~IPpuWatcher() = default;
};
