// The window for a screen reader and the keyboard, checked through Qt's
// accessibility interfaces: every control named and described, the grid's
// rows and the status line's changes told, and a key for every action.

#include <QAccessible>
#include <QAccessibleTableInterface>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include "app/GameGrid.h"
#include "app/SettingsStore.h"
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
    auto *status = harness.control<QLabel>(ObjectNames::StatusLine);
    QVERIFY(!accessibleText(status, QAccessible::Description).isEmpty());
    g_told.clear();
    QTest::mouseClick(harness.control<QAbstractButton>(ObjectNames::RefreshButton), Qt::LeftButton);
    // The line's name is its text: a reader tells the change.
    QCOMPARE(accessibleText(status, QAccessible::Name), QStringLiteral("Refreshing game list…"));
    QVERIFY(harness.waitIdle());
    QCOMPARE(accessibleText(status, QAccessible::Name), QString());
    // Where a bridge is active, each change is told once.
    if (!QAccessible::isActive())
        QSKIP(NoBridge);
    QStringList told;
    for (const Told &event : g_told) {
        if (event.object == status && event.type == QAccessible::NameChanged)
            told << event.name;
    }
    QCOMPARE(told, QStringList({ "Refreshing game list…", "" }));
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
