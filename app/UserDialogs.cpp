#include "app/UserDialogs.h"

#include <QCoreApplication>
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

// Linux programs carry no ".exe"; Windows offers its programs first.
#ifdef Q_OS_WIN
constexpr bool ProgramsChosenFirst = true;
#else
constexpr bool ProgramsChosenFirst = false;
#endif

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

bool WidgetDialogs::confirm(const QString &title, const QString &question)
{
    QMessageBox box(
        QMessageBox::Question, title, question, QMessageBox::Yes | QMessageBox::No, m_window);
    box.setDefaultButton(QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes;
}

// A dialog of its own each time: its name completion lists the folder on a
// thread and may open its popup after the dialog has closed, over the window
// and holding the keyboard; gone with the dialog, it cannot. The next one
// opens where this one was left.
std::optional<QString> WidgetDialogs::chooseGameFile()
{
    QFileDialog dialog(m_window);
    dialog.setObjectName(QLatin1String(ObjectNames::OpenDialog));
    // Any name may be typed, existing or not.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    //: A file dialog's filter: the pattern in brackets stays as it is.
    const QString programs = QCoreApplication::translate("UserDialogs", "Exe (*.exe)");
    dialog.setNameFilters({
        //: A file dialog's filter: the pattern in brackets stays as it is.
        QCoreApplication::translate("UserDialogs", "All files (*)"),
        programs,
    });
    dialog.setSizeGripEnabled(true);
    if (m_lastFolder)
        dialog.setDirectory(*m_lastFolder);
    if (m_lastFilter)
        dialog.selectNameFilter(*m_lastFilter);
    else if (ProgramsChosenFirst)
        dialog.selectNameFilter(programs);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    // The window takes the keyboard back at once, with the focus where it
    // was, not whenever the desktop gets round to activating it.
    if (m_window)
        m_window->activateWindow();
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
