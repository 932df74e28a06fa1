#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// One record of the list reply. The Redis store renders the same in Lua
// (RedisScripts.cpp, render()); the tests hold both to these bytes.
inline void appendListRecord(std::string &list, std::string_view address, std::int64_t id,
    int players, bool hasPassword, std::string_view description)
{
    list += address;
    list += ' ';
    list += std::to_string(id);
    list += ' ';
    list += std::to_string(players);
    list += hasPassword ? " 1 " : " 0 ";
    list += description;
    list += "<BR>";
}
