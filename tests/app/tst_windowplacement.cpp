// The window on a screen smaller than its design (tests/app/small-screen.json,
// 1024 x 640, like a 1536 x 960 screen at 150 %): it stays on the screen's
// available area, and it cannot be made so small that controls are cut off.
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include "app/ObjectNames.h"
#include "tests/support/WindowHarness.h"

class TestWindowPlacement : public QObject
{
    Q_OBJECT

private slots:
    void staysOnTheAvailableArea();
    void keepsEveryControlWhole();
};

void TestWindowPlacement::staysOnTheAvailableArea()
{
    WindowHarness harness;
    const QRect available = harness.window->screen()->availableGeometry();
    QVERIFY2(available.height() < 107 + 597, "the screen is as big as the design");
    QVERIFY(harness.show());
    QVERIFY2(available.contains(harness.window->frameGeometry()),
        qPrintable(QStringLiteral("%1,%2 %3x%4")
                       .arg(harness.window->frameGeometry().x())
                       .arg(harness.window->frameGeometry().y())
                       .arg(harness.window->frameGeometry().width())
                       .arg(harness.window->frameGeometry().height())));
    // Moved, not shrunk: the design fits once moved up.
    QCOMPARE(harness.window->size(), QSize(883, 597));
}

void TestWindowPlacement::keepsEveryControlWhole()
{
    WindowHarness harness;
    QVERIFY(harness.show());
    harness.window->resize(500, 350);
    QTRY_VERIFY(harness.window->width() > 500 && harness.window->height() > 350);
    namespace N = ObjectNames;
    for (const char *name : { N::RefreshButton, N::HostButton, N::JoinButton, N::FilterEdit,
             N::HidePasswordedBox, N::HideUnreachableBox, N::NewGamesBox }) {
        const QWidget *control = harness.control<QWidget>(name);
        const QRect at(control->mapTo(harness.window.get(), QPoint(0, 0)), control->size());
        QVERIFY2(harness.window->rect().contains(at), name);
    }
    // The list keeps room beside the left panel.
    QVERIFY(harness.control<QWidget>(N::GameGrid)->width() >= 300);
}

QTEST_MAIN(TestWindowPlacement)
#include "tst_windowplacement.moc"
