#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The token that proves a game's owner.
namespace LobbyText {

inline constexpr std::size_t TokenLength = 32;

// TokenLength lowercase hex characters from the kernel's CSPRNG.
std::string newToken();

// Compares without an early exit, so that timing tells nothing of a token.
bool tokensEqual(std::string_view expected, std::string_view given);

} // namespace LobbyText
