/*
 * Makes and checks the secret that proves a game's owner. newToken fills TokenLength/2 random
 * bytes from getrandom and writes each as two lowercase hex characters; tokensEqual compares
 * without an early exit.
 */
#include "server/text/GameToken.h"

#include <cerrno>
#include <stdexcept>

#include <sys/random.h>

namespace LobbyText {

std::string newToken()
{
    unsigned char bytes[TokenLength / 2];
    std::size_t filled = 0;
    // getrandom can return fewer bytes than asked, or fail with EINTR on a signal; the loop
    // retries until every byte is filled.
    while (filled < sizeof bytes) {
        const ssize_t got = getrandom(bytes + filled, sizeof bytes - filled, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw std::runtime_error("getrandom failed");
        }
        filled += std::size_t(got);
    }
    static constexpr char Hex[] = "0123456789abcdef";
    std::string token;
    token.reserve(TokenLength);
    for (const unsigned char b : bytes) {
        // Each byte gives two characters, high nibble first: 16 bytes give the 32 of TokenLength.
        token.push_back(Hex[b >> 4]);
        token.push_back(Hex[b & 0x0f]);
    }
    return token;
}

bool tokensEqual(std::string_view expected, std::string_view given)
{
    // Walk the expected token whatever the given length, so only the outcome differs.
    unsigned difference = expected.size() == given.size() ? 0u : 1u;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const unsigned char other = i < given.size() ? static_cast<unsigned char>(given[i]) : 0;
        difference |= static_cast<unsigned char>(expected[i]) ^ other;
    }
    // An empty expected token never matches, whatever is given.
    return difference == 0 && !expected.empty();
}

} // namespace LobbyText
