#pragma once

// The desk kit has one look, the dense desktop one: code that branches on these always
// takes that branch, and the kit's sizes are those of that branch.
struct Zq {
    static constexpr bool desktop = true;
    static constexpr bool dense = true;
};
