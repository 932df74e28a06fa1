// The program as it runs, started as a real process by the tests and driven
// from its standard input as a user would drive the window:
//   skarnel-client-driver <instance key> [invite link]
// Lines read: "set <control> <text>" puts a text into an edit, "click
// <control>" clicks a button with the mouse, "close" closes the window as its
// close box does. It prints "shown" once the window is shown, and otherwise
// starts, runs and ends exactly as the program does.

#include <cstdio>
#include <memory>

#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QSocketNotifier>
#include <QTest>
#include <QTimer>

#include "app/ClientRun.h"
#include "app/MainWindow.h"
#include "app/SingleInstance.h"

namespace {

void say(const QByteArray &line)
{
    std::printf("%s\n", line.constData());
    std::fflush(stdout);
}

void run(MainWindow &window, const QByteArray &line)
{
    const QList<QByteArray> words = line.split(' ');
    const QString control = words.size() > 1 ? QString::fromUtf8(words.at(1)) : QString();
    if (words.first() == "set") {
        if (auto *edit = window.findChild<QLineEdit *>(control))
            edit->setText(QString::fromUtf8(line.mid(words.at(0).size() + words.at(1).size() + 2)));
    } else if (words.first() == "click") {
        if (auto *button = window.findChild<QAbstractButton *>(control))
            QTest::mouseClick(button, Qt::LeftButton);
    } else if (words.first() == "close") {
        window.close();
    }
    say("done " + line);
}

} // namespace

int main(int argc, char *argv[])
{
    int toolkitArgc = 1;
    QApplication application(toolkitArgc, argv);
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: skarnel-client-driver <instance key> [invite link]\n");
        return 2;
    }
    SingleInstance instance(QString::fromLocal8Bit(argv[1]));
    const QString link = argc == 3 ? QString::fromLocal8Bit(argv[2]) : QString();
    return runClient(instance, link, [](MainWindow &window) {
        auto *shown = new QTimer(&window);
        QObject::connect(shown, &QTimer::timeout, &window, [&window, shown] {
            if (!window.isVisible())
                return;
            shown->stop();
            say("shown");
        });
        shown->start(10);

        auto *input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, &window);
        auto pending = std::make_shared<QByteArray>();
        QObject::connect(input, &QSocketNotifier::activated, &window, [&window, input, pending] {
            char buffer[4096];
            const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (got <= 0) {
                input->setEnabled(false);
                return;
            }
            pending->append(buffer, got);
            qsizetype end;
            while ((end = pending->indexOf('\n')) >= 0) {
                const QByteArray line = pending->left(end);
                pending->remove(0, end + 1);
                run(window, line);
            }
        });
    });
}
