// The window for a screen reader and the keyboard, checked through Qt's
// accessibility interfaces: every control named and described, the grid's
// rows and the status line's changes told, and a key for every action.

#include <QAccessible>
#include <QAccessibleTableInterface>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

#include "app/GameGrid.h"
#include "app/SettingsStore.h"
#include "app/StatusLine.h"
#include "gamelist/GameListModel.h"
#include "tests/support/WindowHarness.h"

namespace {

struct Told
{
    QObject *object;
    QAccessible::Event type;
    QString name;
};
QList<Told> g_told;

// Records what the window tells assistive technology.
void record(QAccessibleEvent *event)
{
    QAccessibleInterface *source = event->accessibleInterface();
    g_told.append(
        { event->object(), event->type(), source ? source->text(QAccessible::Name) : QString() });
}

QString accessibleText(QObject *object, QAccessible::Text text)
{
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(object);
    return accessible ? accessible->text(text) : QString();
}

// Qt hands events to assistive technology, and to a test's update handler,
// only while a platform bridge is active: never on the offscreen platform,
// whatever QAccessible::setActive() is told.
constexpr const char *NoBridge = "no accessibility bridge on this platform: the events a reader "
                                 "is told cannot be seen (the checks before this one ran)";

const QByteArray Games = "127.0.0.1 17 2 1 Evening game with friends<BR>127.0.0.2 18 1 0 Later<BR>";

} // namespace

class TestAccessibility : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QAccessible::setActive(true);
        QAccessible::installUpdateHandler(record);
    }
    void init()
    {
        QFile::remove(SettingsStore::filePath());
        g_told.clear();
    }

    void controlsAreNamedAndDescribed_data();
    void controlsAreNamedAndDescribed();
    void everyFocusableControlIsNamed();
    void rowsAreToldWhole();
    void statusLineChangesAreTold();
    void quickStatusChangesAreToldOnce();
    void keysReachEveryAction();
};

void TestAccessibility::controlsAreNamedAndDescribed_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("name");
    namespace N = ObjectNames;
    const auto row = [](const char *control, const char *name) {
        QTest::newRow(control) << QString::fromLatin1(control) << QString::fromLatin1(name);
    };
    row(N::RefreshButton, "Refresh game list");
    row(N::GamePathEdit, "Game path");
    row(N::BrowseButton, "Choose the game path");
    row(N::HostAddressCombo, "Your IP");
    row(N::GamePortEdit, "Game port");
    row(N::HostPasswordEdit, "Password for hosting (optional)");
    row(N::DescriptionEdit, "Description (optional)");
    row(N::HostButton, "Host");
    row(N::JoinAddressEdit, "IP to join");
    row(N::GameIdEdit, "Game ID");
    row(N::JoinPasswordEdit, "Password for joining (optional)");
    row(N::JoinButton, "Join");
    row(N::FilterEdit, "Filter games");
    row(N::HidePasswordedBox, "Hide games with a password");
    row(N::HideUnreachableBox, "Hide unreachable");
    row(N::NewGamesBox, "Tell me about new games");
    row(N::GameGrid, "Available games");
}

void TestAccessibility::controlsAreNamedAndDescribed()
{
    QFETCH(QString, control);
    QFETCH(QString, name);
    WindowHarness harness;
    QVERIFY(harness.show());
    QWidget *widget = harness.window->findChild<QWidget *>(control);
    QVERIFY(widget);
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget);
    QVERIFY(accessible);
    // Linux readers name a combo box by its label, its own name being its text.
    QStringList names { accessible->text(QAccessible::Name) };
    for (const auto &[label, relation] : accessible->relations(QAccessible::Label))
        names << label->text(QAccessible::Name);
    QVERIFY2(names.contains(name), qPrintable(names.join(" | ")));
    QVERIFY(!accessible->text(QAccessible::Description).isEmpty());
    // Fields beside a label are labelled by it (the filter has only its placeholder).
    if ((qobject_cast<QLineEdit *>(widget) || qobject_cast<QComboBox *>(widget))
        && control != QLatin1String(ObjectNames::FilterEdit))
        QVERIFY2(names.size() > 1, "no label relation");
}

// Nothing the keyboard can reach is left without a name, also what is added later.
void TestAccessibility::everyFocusableControlIsNamed()
{
    WindowHarness harness;
    QVERIFY(harness.show());
    const QList<QWidget *> widgets = harness.window->findChildren<QWidget *>();
    int focusable = 0;
    for (QWidget *widget : widgets) {
        if (!(widget->focusPolicy() & Qt::TabFocus) || !widget->isVisible())
            continue;
        ++focusable;
        // The combo box's own line edit, where the focus is, bears its name.
        if (auto *combo = qobject_cast<QComboBox *>(widget->parentWidget()))
            QCOMPARE(accessibleText(widget, QAccessible::Name), combo->accessibleName());
        QVERIFY2(
            !accessibleText(widget, QAccessible::Name).isEmpty(), qPrintable(widget->objectName()));
        QVERIFY2(!accessibleText(widget, QAccessible::Description).isEmpty(),
            qPrintable(widget->objectName()));
    }
    QVERIFY(focusable >= 15);
}

void TestAccessibility::rowsAreToldWhole()
{
    WindowHarness harness({}, std::nullopt, std::make_unique<TablePinger>());
    harness.lobby.setRouteBody("send_list.php", Games);
    QVERIFY(harness.show());
    QVERIFY(harness.click(ObjectNames::RefreshButton));
    auto *grid = harness.control<GameGrid>(ObjectNames::GameGrid);
    QAccessibleInterface *table = QAccessible::queryAccessibleInterface(grid);
    QVERIFY(table && table->tableInterface());
    const QString first
        = QStringLiteral("127.0.0.1, Firewalled, 2, Yes, Evening game with friends");
    for (int column = 0; column < GameListModel::ColumnCount; ++column)
        QCOMPARE(table->tableInterface()->cellAt(0, column)->text(QAccessible::Name), first);

    // Moving to a row puts the reader on it: the focused cell tells the row.
    grid->setFocus();
    QVERIFY(QTest::qWaitForWindowActive(harness.window.get()));
    grid->pickRow(0);
    QTest::keyClick(grid, Qt::Key_Down);
    QAccessibleInterface *focused = table->focusChild();
    QVERIFY(focused);
    QCOMPARE(
        focused->text(QAccessible::Name), QStringLiteral("127.0.0.2, Firewalled, 1, No, Later"));
    if (!QAccessible::isActive())
        QSKIP(NoBridge);
    const bool toldSecond = std::any_of(g_told.cbegin(), g_told.cend(), [](const Told &told) {
        return told.type == QAccessible::Focus
            && told.name == QStringLiteral("127.0.0.2, Firewalled, 1, No, Later");
    });
    QVERIFY(toldSecond);
}

void TestAccessibility::statusLineChangesAreTold()
{
    WindowHarness harness;
    ScriptedReply slowList = ScriptedReply::ok("");
    slowList.delay = std::chrono::milliseconds(300);
    harness.lobby.setRoute("send_list.php", slowList);
    QVERIFY(harness.show());
    auto *status = harness.control<StatusLine>(ObjectNames::StatusLine);
    QAccessibleInterface *line = QAccessible::queryAccessibleInterface(status);
    QVERIFY(line);
    // A notification: readers speak one that shows wherever the focus is.
    QCOMPARE(line->role(), QAccessible::Notification);
    QVERIFY(!line->text(QAccessible::Description).isEmpty());
    QVERIFY(status->isHidden());
    QStringList told;
    connect(status, &StatusLine::told, this, [&told](const QString &text) { told << text; });
    QTest::mouseClick(harness.control<QAbstractButton>(ObjectNames::RefreshButton), Qt::LeftButton);
    // The line's name is its text, and it shows while it has one.
    QCOMPARE(line->text(QAccessible::Name), QStringLiteral("Refreshing game list…"));
    QVERIFY(status->isVisible());
    QVERIFY(harness.waitIdle());
    QCOMPARE(line->text(QAccessible::Name), QString());
    QVERIFY(status->isHidden());
    // The text shown is told once, the empty line never.
    QCOMPARE(told, QStringList({ "Refreshing game list…" }));
}

// A reader is told a text once, quick changes at most once a spell (the
// newest), an empty line never; timers fire only from the event loop, so the
// changes made in one go all fall inside one spell.
void TestAccessibility::quickStatusChangesAreToldOnce()
{
    QWidget window;
    auto *line = new StatusLine(&window, std::chrono::milliseconds(50));
    QStringList told;
    connect(line, &StatusLine::told, this, [&told](const QString &text) { told << text; });
    QSignalSpy spy(line, &StatusLine::told);
    line->setStatus(QStringLiteral("waiting")); // before the window shows
    window.show();
    QCOMPARE(told, QStringList({ "waiting" }));

    line->setStatus(QStringLiteral("waiting"));
    line->setStatus(QStringLiteral("1 of 3"));
    line->setStatus(QStringLiteral("2 of 3"));
    QCOMPARE(told, QStringList({ "waiting" }));
    QVERIFY(spy.wait());
    QCOMPARE(told, QStringList({ "waiting", "2 of 3" }));

    // Emptied, the line hides and drops what it held; shown again, it tells at once.
    line->setStatus(QStringLiteral("3 of 3"));
    line->setStatus(QString());
    QVERIFY(line->isHidden());
    line->setStatus(QStringLiteral("done"));
    QVERIFY(line->isVisible());
    line->setStatus(QStringLiteral("done, 1 new"));
    QVERIFY(spy.wait());
    QCOMPARE(told, QStringList({ "waiting", "2 of 3", "done", "done, 1 new" }));
}

void TestAccessibility::keysReachEveryAction()
{
    WindowHarness harness;
    QVERIFY(harness.show());
    QVERIFY(QTest::qWaitForWindowActive(harness.window.get()));
    harness.lobby.clearRecords();
    QWidget *focus = QApplication::focusWidget();
    QVERIFY(focus);

    QTest::keyClick(focus, Qt::Key_F5);
    QVERIFY(harness.waitIdle());
    QCOMPARE(harness.lobby.endpoints(), QStringList("send_list.php"));

    // Without a game path, Host and Join ask for one.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_H, Qt::AltModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_J, Qt::AltModifier);
    QCOMPARE(harness.dialogs->notices, QStringList({ "Select game path!", "Select game path!" }));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(harness.dialogs->fileDialogsOpened, 3);

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(QApplication::focusWidget(), harness.control<QWidget>(ObjectNames::FilterEdit));
}

QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
