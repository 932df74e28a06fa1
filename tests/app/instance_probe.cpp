// A stand-in for the program's start-up, run as a real process by the tests:
//   instance_probe <key>
// As the first copy it prints "first", then "activated" for every later start
// that asks, and quits cleanly on SIGTERM. As a later copy it asks the first
// one to come forward, prints "second" and exits 0.

#include <csignal>
#include <cstdio>

#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>

#include "app/SingleInstance.h"

namespace {

int g_signalFds[2] = { -1, -1 };

// Only async-signal-safe work here; the event loop picks the byte up.
void onTerminate(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(g_signalFds[0], &byte, 1);
}

void say(const char *line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: instance_probe <key>\n");
        return 2;
    }

    SingleInstance instance(QString::fromLocal8Bit(argv[1]));
    if (!instance.isFirstInstance()) {
        // A first copy that cannot be reached yet is not an error: like the
        // real program, the later start just ends.
        instance.sendActivate();
        say("second");
        return 0;
    }

    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalFds) != 0)
        return 3;
    QSocketNotifier notifier(g_signalFds[1], QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    std::signal(SIGTERM, onTerminate);

    QObject::connect(&instance, &SingleInstance::activationRequested, [] { say("activated"); });
    say("first");
    const int rc = app.exec();
    std::signal(SIGTERM, SIG_DFL);
    ::close(g_signalFds[0]);
    ::close(g_signalFds[1]);
    return rc;
}
