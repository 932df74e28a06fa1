#include "server/net/CallerLevels.h"

#include <algorithm>
#include <optional>

#include <arpa/inet.h>

namespace CallerLevels {

namespace {

// The address with all but its first `bits` bits cleared, written as
// "<address>/<bits>"; nothing when the text is no address of that family.
std::optional<std::string> prefixOf(std::string_view callerAddress, int v4Bits, int v6Bits)
{
    // A prefix made here parses as its address.
    const std::string text(callerAddress.substr(0, callerAddress.find('/')));
    const auto clear = [](unsigned char *bytes, int size, int bits) {
        for (int i = 0; i < size; ++i) {
            const int kept = std::clamp(bits - 8 * i, 0, 8);
            bytes[i] &= static_cast<unsigned char>(0xff00 >> kept);
        }
    };
    in_addr v4 {};
    if (v4Bits > 0 && inet_pton(AF_INET, text.c_str(), &v4) == 1) {
        clear(reinterpret_cast<unsigned char *>(&v4), 4, v4Bits);
        char buffer[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &v4, buffer, sizeof buffer);
        return std::string(buffer) + (v4Bits == 32 ? "" : "/" + std::to_string(v4Bits));
    }
    in6_addr v6 {};
    if (inet_pton(AF_INET6, text.c_str(), &v6) == 1) {
        clear(v6.s6_addr, 16, v6Bits);
        char buffer[INET6_ADDRSTRLEN] = {};
        inet_ntop(AF_INET6, &v6, buffer, sizeof buffer);
        return std::string(buffer) + "/" + std::to_string(v6Bits);
    }
    return std::nullopt;
}

} // namespace

std::string networkOf(std::string_view callerAddress)
{
    return prefixOf(callerAddress, 24, 64).value_or(std::string(callerAddress));
}

std::string siteOf(std::string_view callerAddress)
{
    return prefixOf(callerAddress, 24, 48).value_or(std::string(callerAddress));
}

std::string playerOf(std::string_view callerAddress)
{
    return prefixOf(callerAddress, 32, 64).value_or(std::string(callerAddress));
}

} // namespace CallerLevels
