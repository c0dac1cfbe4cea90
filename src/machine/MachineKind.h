#pragma once
#include <optional>
#include <string_view>

// Which machine runs a cartridge: the classic machine (the default), or the accurate one, the
// console as its hardware documentation describes it.
enum class MachineKind {
    Classic,
    Accurate,
};

// The name used on command lines, in settings and in messages: "classic" or "accurate".
constexpr std::string_view MachineName(MachineKind kind)
{
    return kind == MachineKind::Accurate ? "accurate" : "classic";
}

// The machine a name stands for; none for an unknown name.
constexpr std::optional<MachineKind> ParseMachineKind(std::string_view name)
{
    for (MachineKind kind : {MachineKind::Classic, MachineKind::Accurate}) {
        if (name == MachineName(kind)) {
            return kind;
        }
    }
    return std::nullopt;
}
