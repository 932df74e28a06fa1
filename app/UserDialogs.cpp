#include "app/UserDialogs.h"

#include <QFileDialog>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

#include "Version.h"
#include "app/ObjectNames.h"

namespace {

std::unique_ptr<QMessageBox> makeBox(QWidget *parent, QMessageBox::Icon icon, const QString &text)
{
    auto box = std::make_unique<QMessageBox>(parent);
    box->setWindowTitle(QString::fromLatin1(ApplicationTitle));
    box->setIcon(icon);
    box->setTextFormat(Qt::PlainText);
    box->setText(text);
    QPushButton *ok = box->addButton(QMessageBox::Ok);
    box->setDefaultButton(ok);
    box->setEscapeButton(ok);
    box->setWindowModality(Qt::ApplicationModal);
    return box;
}

} // namespace

std::unique_ptr<QMessageBox> makeNoticeBox(QWidget *parent, const QString &text)
{
    auto box = makeBox(parent, QMessageBox::NoIcon, text);
    // Long lobby texts wrap at half the screen's width.
    if (auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"))) {
        label->setWordWrap(true);
        if (const QScreen *screen = QGuiApplication::primaryScreen())
            label->setMaximumWidth(screen->availableGeometry().width() / 2);
    }
    return box;
}

std::unique_ptr<QMessageBox> makeFailureBox(QWidget *parent, const QString &message)
{
    return makeBox(parent, QMessageBox::Critical, failureText(message));
}

QString failureText(const QString &message)
{
    if (!message.isEmpty() && message.back() > QLatin1Char('.'))
        return message + QLatin1Char('.');
    return message;
}

WidgetDialogs::WidgetDialogs(QWidget *window)
    : m_window(window)
{ }

WidgetDialogs::~WidgetDialogs() = default;

// The boxes stand on their own, centred on the screen rather than over the
// window, which may not be shown yet; being application-modal they still
// keep the window from taking input while they are open.
void WidgetDialogs::notice(const QString &text)
{
    makeNoticeBox(nullptr, text)->exec();
}

void WidgetDialogs::failure(const QString &message)
{
    makeFailureBox(nullptr, message)->exec();
}

// A dialog of its own each time: its name completion lists the folder on a
// thread and may open its popup after the dialog has closed, over the window
// and holding the keyboard; gone with the dialog, it cannot. The next one
// opens where this one was left.
std::optional<QString> WidgetDialogs::chooseGameFile()
{
    QFileDialog dialog(m_window);
    dialog.setObjectName(QLatin1String(ObjectNames::OpenDialog));
    // Any name may be typed, existing or not. Linux programs carry no
    // ".exe", so "All files" is the entry selected at first.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilters({ QStringLiteral("All files (*)"), QStringLiteral("Exe (*.exe)") });
    dialog.setSizeGripEnabled(true);
    if (m_lastFolder)
        dialog.setDirectory(*m_lastFolder);
    if (m_lastFilter)
        dialog.selectNameFilter(*m_lastFilter);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    m_lastFolder = dialog.directory().absolutePath();
    m_lastFilter = dialog.selectedNameFilter();
    const QStringList chosen = dialog.selectedFiles();
    if (!accepted || chosen.isEmpty())
        return std::nullopt;
    return chosen.first();
}

std::optional<QString> WidgetDialogs::askPassword(const QString &prompt)
{
    bool accepted = false;
    const QString password = QInputDialog::getText(m_window, QString::fromLatin1(ApplicationTitle),
        prompt, QLineEdit::Password, QString(), &accepted);
    if (!accepted)
        return std::nullopt;
    return password;
}
