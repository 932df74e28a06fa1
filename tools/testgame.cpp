// skarnel-testgame: a stand-in for the real game, so that hosting and joining
// can be tried (and tested) without one. It accepts any arguments.
//
// When SKARNEL_TESTGAME_RECORD names a file, the game writes what it was
// given to that file, replacing it whole (written beside it, then renamed,
// so a reader never sees half a record). One fact per line:
//
//   pid:<process id>
//   sid:<session id>
//   cwd:<working folder>
//   arg:<argument>              one line per argument after the program name
//   fd:<number> <target>        one line per inherited descriptor other than 0, 1, 2
//
// It then runs until SIGTERM or SIGINT arrives, until the file named by
// SKARNEL_TESTGAME_STOP_FILE exists, or until SKARNEL_TESTGAME_SECONDS
// (a decimal number) have passed, whichever comes first, and exits with 0.
// With none of them set it runs until a signal.

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/UniqueFd.h"

namespace {

std::vector<std::string> inheritedDescriptors()
{
    std::vector<std::string> lines;
    DIR *dir = opendir("/proc/self/fd");
    if (!dir)
        return lines;
    const int listing = dirfd(dir);
    while (const dirent *entry = readdir(dir)) {
        char *end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0' || fd <= 2 || fd == listing)
            continue;
        const std::string link = std::string("/proc/self/fd/") + entry->d_name;
        char target[4096];
        const ssize_t length = readlink(link.c_str(), target, sizeof target - 1);
        target[length > 0 ? length : 0] = '\0';
        lines.push_back("fd:" + std::to_string(fd) + " " + target);
    }
    closedir(dir);
    return lines;
}

bool writeRecord(const char *path, int argc, char **argv)
{
    std::string text;
    text += "pid:" + std::to_string(getpid()) + "\n";
    text += "sid:" + std::to_string(getsid(0)) + "\n";
    char cwd[4096];
    text += std::string("cwd:") + (getcwd(cwd, sizeof cwd) ? cwd : "") + "\n";
    for (int i = 1; i < argc; ++i)
        text += std::string("arg:") + argv[i] + "\n";
    for (const std::string &line : inheritedDescriptors())
        text += line + "\n";

    const std::string temporary = std::string(path) + ".part" + std::to_string(getpid());
    UniqueFd fd(open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (!fd)
        return false;
    size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = write(fd.get(), text.data() + written, text.size() - written);
        if (n <= 0) {
            fd.reset();
            unlink(temporary.c_str());
            return false;
        }
        written += static_cast<size_t>(n);
    }
    fd.reset();
    return rename(temporary.c_str(), path) == 0;
}

const char *nonEmptyEnv(const char *name)
{
    const char *value = std::getenv(name);
    return value && *value ? value : nullptr;
}

} // namespace

int main(int argc, char **argv)
{
    // Block the ending signals first so that one arriving during start-up
    // is not lost but picked up by the wait below.
    sigset_t ending;
    sigemptyset(&ending);
    sigaddset(&ending, SIGTERM);
    sigaddset(&ending, SIGINT);
    sigprocmask(SIG_BLOCK, &ending, nullptr);

    if (const char *record = nonEmptyEnv("SKARNEL_TESTGAME_RECORD")) {
        if (!writeRecord(record, argc, argv)) {
            std::perror("skarnel-testgame: cannot write the record");
            return 2;
        }
    }

    std::string shown;
    for (int i = 1; i < argc; ++i)
        shown += std::string(i > 1 ? " " : "") + argv[i];
    std::printf("test game running with: %s\n", shown.c_str());
    std::fflush(stdout);

    const char *stopFile = nonEmptyEnv("SKARNEL_TESTGAME_STOP_FILE");
    std::optional<std::chrono::steady_clock::time_point> deadline;
    if (const char *seconds = nonEmptyEnv("SKARNEL_TESTGAME_SECONDS")) {
        const double value = std::strtod(seconds, nullptr);
        deadline = std::chrono::steady_clock::now()
            + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                std::chrono::duration<double>(value > 0 ? value : 0));
    }

    for (;;) {
        struct stat info;
        if (stopFile && stat(stopFile, &info) == 0)
            break;
        if (deadline && std::chrono::steady_clock::now() >= *deadline)
            break;
        // Short slices keep the stop file and the deadline noticed promptly.
        const timespec slice { 0, 20'000'000 };
        if (sigtimedwait(&ending, nullptr, &slice) > 0)
            break;
    }
    return 0;
}
