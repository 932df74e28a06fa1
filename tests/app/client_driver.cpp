// The program as it runs, started as a real process by the tests and driven
// from its standard input as a user would drive the window:
//   skarnel-client-driver <instance key> [invite link]
// Lines read: "set <control> <text>" puts a text into an edit, "click
// <control>" clicks a button with the mouse, "key <key>" presses a key
// (e.g. Return, F5) where the keyboard is (an open box first), "dismiss"
// presses Return in the open box if there is one, "close" closes
// the window as its close box does. It prints "window <native id>" and then
// "shown" once the window is shown, "box <text>" for every box that opens,
// "boxes <n>" after each line with the number of boxes open, "status <text>"
// whenever the status line says something new, "active" once the window is
// the active one (under a window manager: from then on keys reach it), and
// otherwise starts, runs and ends exactly as the program does.

#include <algorithm>
#include <cstdio>
#include <memory>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QTest>
#include <QTimer>

#include "app/ClientRun.h"
#include "app/MainWindow.h"
#include "app/ObjectNames.h"
#include "app/SingleInstance.h"

namespace {

void say(const QByteArray &line)
{
    std::printf("%s\n", line.constData());
    std::fflush(stdout);
}

int openBoxes()
{
    int open = 0;
    for (QWidget *widget : QApplication::topLevelWidgets())
        open += qobject_cast<QDialog *>(widget) && widget->isVisible() ? 1 : 0;
    return open;
}

// Where a key goes: the open popup, else the open box, else the focus.
QWidget *keyboardTarget(MainWindow &window)
{
    QWidget *top = QApplication::activePopupWidget();
    if (!top)
        top = QApplication::activeModalWidget();
    if (top)
        return top->focusWidget() ? top->focusWidget() : top;
    return QApplication::focusWidget() ? QApplication::focusWidget() : &window;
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
    } else if (words.first() == "key") {
        const QKeyCombination key = QKeySequence(control)[0];
        QTest::keyClick(keyboardTarget(window), key.key(), key.keyboardModifiers());
    } else if (words.first() == "dismiss") {
        // Return in the open box, if one is.
        if (QWidget *box = QApplication::activeModalWidget())
            QTest::keyClick(box->focusWidget() ? box->focusWidget() : box, Qt::Key_Return);
    } else if (words.first() == "close") {
        window.close();
    }
    say("done " + line);
    say("boxes " + QByteArray::number(openBoxes()));
}

// Tells the test of every box as it opens.
class BoxReporter final : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            if (auto *box = qobject_cast<QMessageBox *>(watched))
                say("box " + box->text().section(u'\n', 0, 0).toUtf8());
            else if (auto *dialog = qobject_cast<QDialog *>(watched); dialog && dialog->isWindow())
                say("box " + dialog->objectName().toUtf8());
        }
        return false;
    }
};

// Runs the whole lines of `pending`, keeping a last part line for later.
void runLines(MainWindow &window, QByteArray &pending)
{
    qsizetype end;
    while ((end = pending.indexOf('\n')) >= 0) {
        const QByteArray line = pending.left(end).trimmed();
        pending.remove(0, end + 1);
        run(window, line);
    }
}

// The input as it arrives. The lines of one write run together.
void readInput(MainWindow &window)
{
    auto pending = std::make_shared<QByteArray>();
#ifdef _WIN32
    // A pipe has no notifier on Windows, and a thread blocked reading it
    // stalls Wine's sockets: look at it every few milliseconds.
    auto *poll = new QTimer(&window);
    QObject::connect(poll, &QTimer::timeout, &window, [&window, poll, pending] {
        const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
        DWORD available = 0;
        if (!::PeekNamedPipe(input, nullptr, 0, nullptr, &available, nullptr)) {
            poll->stop();
            return;
        }
        char buffer[4096];
        DWORD got = 0;
        if (available == 0
            || !::ReadFile(input, buffer, std::min<DWORD>(available, sizeof buffer), &got, nullptr))
            return;
        pending->append(buffer, qsizetype(got));
        runLines(window, *pending);
    });
    poll->start(10);
#else
    auto *input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, &window);
    QObject::connect(input, &QSocketNotifier::activated, &window, [&window, input, pending] {
        char buffer[4096];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0) {
            input->setEnabled(false);
            return;
        }
        pending->append(buffer, got);
        runLines(window, *pending);
    });
#endif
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
    BoxReporter boxes;
    application.installEventFilter(&boxes);
    SingleInstance instance(QString::fromLocal8Bit(argv[1]));
    const QString link = argc == 3 ? QString::fromLocal8Bit(argv[2]) : QString();
    return runClient(instance, link, [](MainWindow &window) {
        auto *shown = new QTimer(&window);
        QObject::connect(shown, &QTimer::timeout, &window, [&window, shown] {
            if (!window.isVisible())
                return;
            shown->stop();
            // Where another program sends the window its close request.
            say("window " + QByteArray::number(quint64(window.winId())));
            say("shown");
        });
        shown->start(10);
        // The label has no signal of its own; a look every few milliseconds
        // sees each text that stands long enough for a user to read it.
        auto *status = new QTimer(&window);
        QObject::connect(status, &QTimer::timeout, &window, [&window, said = QString()]() mutable {
            const auto *line = window.findChild<QLabel *>(QLatin1String(ObjectNames::StatusLine));
            if (!line || line->text() == said)
                return;
            said = line->text();
            say("status " + said.toUtf8());
        });
        status->start(10);
        auto *active = new QTimer(&window);
        QObject::connect(active, &QTimer::timeout, &window, [&window, active] {
            if (!window.isActiveWindow())
                return;
            active->stop();
            say("active");
        });
        active->start(10);
        readInput(window);
    });
}
