/*
 * Reads a whole file into a string after checking, through the open descriptor, that it is a
 * regular file within the bound. The bound is checked again while reading, since the size from
 * fstat can be out of date by then.
 */
#include "server/operator/BanFile.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/UniqueFd.h"

namespace BanFile {

std::optional<std::string> read(const std::string &path, std::string &error, std::size_t maxBytes)
{
    const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!fd) {
        error = std::strerror(errno);
        return std::nullopt;
    }
    struct stat status
    {
    };
    if (::fstat(fd.get(), &status) != 0) {
        error = std::strerror(errno);
        return std::nullopt;
    }
    // A directory gets its own errno text; every other kind of non-regular file shares one
    // message.
    if (S_ISDIR(status.st_mode)) {
        error = std::strerror(EISDIR);
        return std::nullopt;
    }
    if (!S_ISREG(status.st_mode)) {
        error = "not a regular file";
        return std::nullopt;
    }
    if (std::size_t(status.st_size) > maxBytes) {
        error = "larger than " + std::to_string(maxBytes) + " bytes";
        return std::nullopt;
    }
    std::string text;
    text.resize(std::size_t(status.st_size));
    std::size_t have = 0;
    // The file may grow while it is read: one byte past the bound tells.
    for (;;) {
        // A full buffer doubles in size, to at least 4096 bytes but never past maxBytes + 1. A
        // file whose stat size was 0 therefore starts at 4096 bytes, or at maxBytes + 1 if that is
        // smaller.
        if (have == text.size())
            text.resize(std::min(maxBytes + 1, std::max<std::size_t>(4096, text.size() * 2)));
        const ssize_t got = ::read(fd.get(), text.data() + have, text.size() - have);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            error = std::strerror(errno);
            return std::nullopt;
        }
        // A read of 0 bytes is end of file, and whatever was gathered so far is the result.
        if (got == 0)
            break;
        have += std::size_t(got);
        if (have > maxBytes) {
            error = "larger than " + std::to_string(maxBytes) + " bytes";
            return std::nullopt;
        }
    }
    text.resize(have);
    return text;
}

} // namespace BanFile
