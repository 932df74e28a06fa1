#pragma once

#include <cstddef>
#include <optional>
#include <string>

// Reads the operator's ban file without ever waiting on it: opened without
// blocking (a FIFO or device in its place cannot hold the reader), taken only
// when it is a regular file, and read up to a bound. Nothing, with the reason
// in `error`, when it cannot be had whole.
namespace BanFile {

// Far above any real file: 100,000 entries with reasons take a few MiB.
inline constexpr std::size_t MaxBytes = std::size_t(32) * 1024 * 1024;

std::optional<std::string> read(
    const std::string &path, std::string &error, std::size_t maxBytes = MaxBytes);

} // namespace BanFile
