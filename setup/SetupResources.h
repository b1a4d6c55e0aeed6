#pragma once
// Where the Setup dialog finds its pictures: the program's own resources, handed in by the
// program, so that the setup module carries no copy of them.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

// The bytes of the resource with this name and type ("FORMPICTURE"), or nothing; the
// program's FindResourceData has this shape.
using TSetupResourceFinder = std::function<std::optional<std::span<const uint8_t>>(
    std::string_view name, std::string_view type)>;
