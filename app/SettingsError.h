#pragma once

#include <string_view>

// Why the settings store could not give or keep a value; UserTexts words it.
struct SettingsError
{
    enum class Kind
    {
        InvalidDataType, // the stored value is not of the setting's type
        NotWritten, // the store cannot be written
    };

    Kind kind = Kind::NotWritten;
    const char *key = ""; // the setting's key, as the words name it

    bool operator==(const SettingsError &other) const
    {
        return kind == other.kind && std::string_view(key) == std::string_view(other.key);
    }
};
