// skarnel-testgame for Windows: the same stand-in as testgame.cpp, for the
// Windows build and its tests under Wine. It records (UTF-8, one fact a line)
//
//   pid:<process id>
//   cwd:<working folder>
//   arg:<argument>              one line per argument after the program name
//
// to the file named by SKARNEL_TESTGAME_RECORD, replacing it whole, then
// runs until the file named by SKARNEL_TESTGAME_STOP_FILE exists, until
// SKARNEL_TESTGAME_SECONDS have passed, or until it is ended, and exits with 0.
// The arguments are split from the command line by the C runtime's rules,
// as every Windows program splits them.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <string>
#include <thread>

#include <windows.h>

#include "common/UniqueHandle.h"

namespace {

std::string utf8(const std::wstring &text)
{
    if (text.empty())
        return {};
    const int size = ::WideCharToMultiByte(
        CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(std::size_t(size), '\0');
    ::WideCharToMultiByte(
        CP_UTF8, 0, text.data(), int(text.size()), out.data(), size, nullptr, nullptr);
    return out;
}

std::optional<std::wstring> environment(const wchar_t *name)
{
    const DWORD size = ::GetEnvironmentVariableW(name, nullptr, 0);
    if (size <= 1)
        return std::nullopt;
    std::wstring value(size, L'\0');
    value.resize(::GetEnvironmentVariableW(name, value.data(), size));
    return value;
}

bool writeRecord(const std::wstring &path, int argc, wchar_t **argv)
{
    std::string text = "pid:" + std::to_string(::GetCurrentProcessId()) + "\n";
    wchar_t folder[MAX_PATH * 4];
    const DWORD length = ::GetCurrentDirectoryW(DWORD(std::size(folder)), folder);
    text += "cwd:" + utf8(std::wstring(folder, length)) + "\n";
    for (int i = 1; i < argc; ++i)
        text += "arg:" + utf8(argv[i]) + "\n";

    const std::wstring temporary = path + L".part" + std::to_wstring(::GetCurrentProcessId());
    bool ok = false;
    {
        const UniqueHandle file(::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr,
            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file)
            return false;
        DWORD written = 0;
        ok = ::WriteFile(file.get(), text.data(), DWORD(text.size()), &written, nullptr)
            && written == text.size();
    } // closed before the rename
    if (!ok) {
        ::DeleteFileW(temporary.c_str());
        return false;
    }
    return ::MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
}

} // namespace

int wmain(int argc, wchar_t **argv)
{
    if (const auto record = environment(L"SKARNEL_TESTGAME_RECORD")) {
        if (!writeRecord(*record, argc, argv)) {
            std::fprintf(stderr, "skarnel-testgame: cannot write the record\n");
            return 2;
        }
    }
    std::string shown;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            shown += ' ';
        shown += utf8(argv[i]);
    }
    std::printf("test game running with: %s\n", shown.c_str());
    std::fflush(stdout);

    const auto stopFile = environment(L"SKARNEL_TESTGAME_STOP_FILE");
    std::optional<std::chrono::steady_clock::time_point> deadline;
    if (const auto seconds = environment(L"SKARNEL_TESTGAME_SECONDS")) {
        const double value = std::wcstod(seconds->c_str(), nullptr);
        deadline = std::chrono::steady_clock::now()
            + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                std::chrono::duration<double>(value > 0 ? value : 0));
    }
    for (;;) {
        if (stopFile && ::GetFileAttributesW(stopFile->c_str()) != INVALID_FILE_ATTRIBUTES)
            break;
        if (deadline && std::chrono::steady_clock::now() >= *deadline)
            break;
        // Short slices keep the stop file and the deadline noticed promptly.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return 0;
}
