// The window in other languages: the choice of a catalogue, each language's
// catalogue against the window's real texts, and the pseudo-translation (each
// text wrapped in [[ ]] and a third longer, made from the sources in the
// build), through which the window and its boxes must show no English left
// and no text cut or overlapping another.

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFontDatabase>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QSettings>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTranslator>
#include <QXmlStreamReader>

#include "Version.h"
#include "app/GameGrid.h"
#include "app/SettingsLocation.h"
#include "app/Translations.h"
#include "app/UserTexts.h"
#include "gamelist/GameListModel.h"
#include "gamelist/GameListSortFilterModel.h"
#include "tests/support/WindowHarness.h"

using namespace std::chrono_literals;

namespace {

// The languages whose catalogues are built into the program.
QStringList builtInLanguages()
{
    QStringList languages;
    const QStringList files
        = QDir(QStringLiteral(":/i18n")).entryList({ QStringLiteral("skarnelnet_*.qm") });
    for (const QString &file : files) {
        const QString language = file.mid(11).chopped(3);
        if (language != QLatin1String("pseudo"))
            languages << language;
    }
    return languages;
}

// What remains of a text once every pseudo-translated part is taken out, and
// the texts that are names rather than words.
QString untranslatedPart(QString text)
{
    static const QRegularExpression pseudo(QStringLiteral("\\[\\[[^\\[\\]]*\\]\\]"));
    for (qsizetype before = -1; before != text.size();) {
        before = text.size();
        text.remove(pseudo);
    }
    text.remove(QString::fromLatin1(ApplicationTitle));
    static const QRegularExpression word(QStringLiteral("[A-Za-z]{2,}"));
    return word.match(text).hasMatch() ? text : QString();
}

struct SourceText
{
    QString context;
    QString text;
};

// Every text that lupdate found in the sources of this build, as the
// pseudo-translation was made from them.
QList<SourceText> sourceTexts()
{
    QFile file(QStringLiteral(":/i18n/texts.ts"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<SourceText> texts;
    QXmlStreamReader xml(&file);
    QString context;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == u"name") {
            context = xml.readElementText();
        } else if (xml.name() == u"source") {
            // A carriage return is written as an element of its own.
            QString text;
            while (!(xml.readNext() == QXmlStreamReader::EndElement && xml.name() == u"source")) {
                if (xml.isCharacters())
                    text += xml.text();
                else if (xml.isStartElement() && xml.name() == u"byte") // value="xd"
                    text += QChar(
                        xml.attributes().value(QStringLiteral("value")).mid(1).toUInt(nullptr, 16));
            }
            texts.append({ context, text });
        }
    }
    return texts;
}

QSet<QString> placeholders(const QString &text)
{
    static const QRegularExpression marker(QStringLiteral("%\\d"));
    QSet<QString> found;
    for (const QRegularExpressionMatch &match : marker.globalMatch(text))
        found.insert(match.captured());
    return found;
}

// The pseudo-translation, installed for as long as it lives.
class PseudoLanguage final
{
public:
    PseudoLanguage()
    {
        if (m_catalogue.load(QStringLiteral(":/i18n/skarnelnet_pseudo.qm")))
            QCoreApplication::installTranslator(&m_catalogue);
    }
    ~PseudoLanguage() { QCoreApplication::removeTranslator(&m_catalogue); }
    Q_DISABLE_COPY_MOVE(PseudoLanguage)

    bool loaded() const { return !m_catalogue.isEmpty(); }

private:
    QTranslator m_catalogue;
};

// Collects what a person sees and hears of a window: the texts of its
// controls, their accessible names and descriptions, the list's titles and
// cells, and any control whose text does not fit it or that overlaps another.
class TextInspector
{
public:
    QStringList english;
    QStringList cut;

    void text(const QString &where, const QString &shown)
    {
        if (!untranslatedPart(shown).isEmpty())
            english << where + QStringLiteral(": ") + shown;
    }

    void window(QWidget *window)
    {
        for (QWidget *widget : window->findChildren<QWidget *>()) {
            if (!widget->isVisibleTo(window))
                continue;
            const QString where = widget->objectName().isEmpty()
                ? QString::fromLatin1(widget->metaObject()->className())
                : widget->objectName();
            text(where + QStringLiteral(" (accessible name)"), widget->accessibleName());
            text(where + QStringLiteral(" (description)"), widget->accessibleDescription());
            text(where + QStringLiteral(" (tool tip)"), widget->toolTip());
            if (auto *label = qobject_cast<QLabel *>(widget))
                control(where, label, label->text());
            else if (qobject_cast<QToolButton *>(widget)) // "..." and the like: no words
                text(where, qobject_cast<QToolButton *>(widget)->text());
            else if (auto *button = qobject_cast<QAbstractButton *>(widget))
                control(where, button, button->text());
            else if (auto *edit = qobject_cast<QLineEdit *>(widget))
                prompt(where, edit);
        }
        siblingsApart(window);
    }

    void grid(GameGrid *grid)
    {
        QHeaderView *titles = grid->horizontalHeader();
        const QAbstractItemModel *model = grid->model();
        for (int column = 0; column < model->columnCount(); ++column) {
            const QString title = model->headerData(column, Qt::Horizontal).toString();
            text(QStringLiteral("title"), title);
            if (titles->sectionSizeHint(column) > titles->sectionSize(column))
                cut << QStringLiteral("title ") + title;
            for (int row = 0; row < model->rowCount(); ++row) {
                const QModelIndex cell = model->index(row, column);
                const QString shown = cell.data().toString();
                text(QStringLiteral("cell"), shown);
                text(QStringLiteral("cell (accessible)"),
                    cell.data(Qt::AccessibleTextRole).toString());
                if (grid->sizeHintForIndex(cell).width() > grid->columnWidth(column))
                    cut << QStringLiteral("cell ") + shown;
            }
        }
    }

private:
    void control(const QString &where, QWidget *widget, const QString &shown)
    {
        text(where, shown);
        if (shown.isEmpty())
            return;
        const QRect room = widget->parentWidget()->contentsRect();
        const int needed = neededWidth(widget, shown);
        if (needed > widget->width() || widget->sizeHint().height() > widget->height() + 4
            || !room.contains(widget->geometry()))
            cut << QStringLiteral("%1 \"%2\": needs %3, has %4x%5 at %6,%7 in %8 wide")
                       .arg(where, shown)
                       .arg(needed)
                       .arg(widget->width())
                       .arg(widget->height())
                       .arg(widget->x())
                       .arg(widget->y())
                       .arg(room.width());
    }

    void prompt(const QString &where, QLineEdit *edit)
    {
        const QString shown = edit->placeholderText();
        text(where + QStringLiteral(" (placeholder)"), shown);
        if (shown.isEmpty())
            return;
        QStyleOptionFrame option;
        option.initFrom(edit);
        option.lineWidth = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit);
        const QRect inside
            = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
        if (edit->fontMetrics().horizontalAdvance(shown) > inside.width())
            cut << QStringLiteral("%1 prompt \"%2\" in %3").arg(where, shown).arg(inside.width());
    }

    // A label needs its size hint; a button's text needs the room the style
    // leaves inside it (a button's hint adds a minimum width the design
    // does not keep).
    static int neededWidth(QWidget *widget, const QString &shown)
    {
        auto *button = qobject_cast<QAbstractButton *>(widget);
        if (!button)
            return widget->sizeHint().width();
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = shown;
        const bool check = qobject_cast<QCheckBox *>(button) != nullptr;
        const QRect inside = button->style()->subElementRect(
            check ? QStyle::SE_CheckBoxContents : QStyle::SE_PushButtonContents, &option, button);
        return button->width() - inside.width() + button->fontMetrics().horizontalAdvance(shown);
    }

    // No text may stand over another control beside it.
    void siblingsApart(QWidget *window)
    {
        const auto shown = [window](QWidget *widget) {
            return widget->isVisibleTo(window)
                && (qobject_cast<QLabel *>(widget) || qobject_cast<QAbstractButton *>(widget)
                    || qobject_cast<QLineEdit *>(widget) || qobject_cast<QComboBox *>(widget));
        };
        for (QWidget *parent : window->findChildren<QWidget *>()) {
            const QList<QWidget *> children
                = parent->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
            for (qsizetype a = 0; a < children.size(); ++a) {
                for (qsizetype b = a + 1; b < children.size(); ++b) {
                    if (shown(children[a]) && shown(children[b])
                        && children[a]->geometry().intersects(children[b]->geometry()))
                        cut << QStringLiteral("%1 overlaps %2")
                                   .arg(describe(children[a]), describe(children[b]));
                }
            }
        }
    }

    static QString describe(QWidget *widget)
    {
        if (auto *label = qobject_cast<QLabel *>(widget))
            return QStringLiteral("label \"%1\"").arg(label->text());
        return widget->objectName();
    }
};

// Whether the fonts here can show a layout at all: without any (Wine's
// offscreen platform, when Wine brings no fonts) every letter is the same box.
bool fontsDrawLetters()
{
    return !QFontDatabase::families().isEmpty();
}

// The box that opens next, once it is open; it is then closed by `close`.
void inspectNextDialog(const std::function<void(QWidget *)> &inspect)
{
    QTimer::singleShot(0, qApp, [inspect] {
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeModalWidget() != nullptr, 10000);
        QWidget *box = QApplication::activeModalWidget();
        inspect(box);
        if (auto *dialog = qobject_cast<QDialog *>(box))
            dialog->reject();
    });
}

} // namespace

class tst_Translations final : public QObject
{
    Q_OBJECT

private:
    void builtInLanguages_data();

private slots:
    void chosenCatalogue_data();
    void chosenCatalogue();
    void languageOfTheWindow_data();
    void languageOfTheWindow();
    void fitsTheDesign_data() { builtInLanguages_data(); }
    void fitsTheDesign();
    void everyTextTranslated_data() { builtInLanguages_data(); }
    void everyTextTranslated();
    void pseudoTranslatedWindow();
    void pseudoTranslatedFailures();
    void realProgramLoadsItsCatalogue_data();
    void realProgramLoadsItsCatalogue();
};

void tst_Translations::chosenCatalogue_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("catalogue"); // empty: English, Qt's words too
    QTest::newRow("German") << "de"
                            << "skarnelnet_de";
    QTest::newRow("Brazilian Portuguese") << "pt_BR"
                                          << "skarnelnet_pt_BR";
    QTest::newRow("written with a dash") << "pt-BR"
                                         << "skarnelnet_pt_BR";
    QTest::newRow("a country's variant of a language") << "de_AT"
                                                       << "skarnelnet_de";
    QTest::newRow("Russian") << "ru"
                             << "skarnelnet_ru";
    QTest::newRow("Portuguese of Portugal has no catalogue") << "pt_PT"
                                                             << "";
    QTest::newRow("a language without a catalogue") << "it"
                                                    << "";
    QTest::newRow("English, the source") << "en"
                                         << "";
    QTest::newRow("no language at all") << "xx"
                                        << "";
}

void tst_Translations::chosenCatalogue()
{
    QFETCH(QString, setting);
    QFETCH(QString, catalogue);
    {
        const LanguageCatalogues catalogues(chosenLanguage(setting));
        QCOMPARE(catalogues.loaded(), catalogue);
        // Qt's own words follow ours: none without our catalogue.
        const QString cancel = QCoreApplication::translate("QPlatformTheme", "Cancel");
        QCOMPARE(cancel == QLatin1String("Cancel"), catalogue.isEmpty());
    }
    // Gone with the catalogues.
    QCOMPARE(UserTexts::flowError(FlowError::of(FlowError::Kind::GameNotStarted)), "Check path!");
}

void tst_Translations::languageOfTheWindow_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("refresh");
    QTest::addColumn<QString>("firewalled");
    QTest::addColumn<QString>("checkPath");
    QTest::addColumn<QString>("passwordTitle");
    QTest::newRow("de") << "de"
                        << "Liste aktualisieren"
                        << "Blockiert"
                        << "Pfad prüfen!"
                        << "Passwort";
    QTest::newRow("fr") << "fr"
                        << "Actualiser la liste"
                        << "Bloqué"
                        << "Vérifiez le chemin !"
                        << "Mot de passe";
    QTest::newRow("es") << "es"
                        << "Actualizar lista"
                        << "Bloqueado"
                        << "¡Comprueba la ruta!"
                        << "Contraseña";
    QTest::newRow("pt_BR") << "pt_BR"
                           << "Atualizar lista"
                           << "Bloqueado"
                           << "Verifique o caminho!"
                           << "Senha";
    QTest::newRow("pl") << "pl"
                        << "Odśwież listę gier"
                        << "Blokowany"
                        << "Sprawdź ścieżkę!"
                        << "Hasło";
    QTest::newRow("ru") << "ru"
                        << "Обновить список"
                        << "Блокирован"
                        << "Проверьте путь!"
                        << "Пароль";
}

// Each language through the window's own texts: a button, a word of the
// list, a column title and a notice, and a button of Qt's in a box.
void tst_Translations::languageOfTheWindow()
{
    QFETCH(QString, language);
    QFETCH(QString, refresh);
    QFETCH(QString, firewalled);
    QFETCH(QString, checkPath);
    QFETCH(QString, passwordTitle);
    const LanguageCatalogues catalogues { QLocale(language) };
    QCOMPARE(catalogues.loaded(), QStringLiteral("skarnelnet_") + language);

    WindowHarness harness;
    QCOMPARE(harness.control<QPushButton>(ObjectNames::RefreshButton)->text(), refresh);
    GameRow unanswered;
    unanswered.ping.status = PingResult::Status::NoReply;
    QCOMPARE(GameListModel::displayText(unanswered, GameListModel::Ping), firewalled);
    // Sorting and the stored sort keep the English texts.
    QCOMPARE(GameListModel::cellText(unanswered, GameListModel::Ping), "Firewalled");
    QCOMPARE(
        harness.window->shownGames().headerData(GameListModel::Password, Qt::Horizontal).toString(),
        passwordTitle);
    QCOMPARE(GameListModel::columnTitle(GameListModel::Password), "Password");
    QCOMPARE(UserTexts::flowError(FlowError::of(FlowError::Kind::GameNotStarted)), checkPath);

    const QString cancel = QCoreApplication::translate("QPlatformTheme", "Cancel");
    QVERIFY2(cancel != QLatin1String("Cancel"), "Qt's own catalogue is not loaded");
}

void tst_Translations::builtInLanguages_data()
{
    QTest::addColumn<QString>("language");
    const QStringList languages = ::builtInLanguages();
    QVERIFY(!languages.isEmpty());
    for (const QString &language : languages)
        QTest::newRow(qPrintable(language)) << language;
}

// The translations are short enough for the design: nothing is cut or
// overlaps, and the left panel keeps its width.
void tst_Translations::fitsTheDesign()
{
    QFETCH(QString, language);
    if (!fontsDrawLetters())
        QSKIP("No fonts here to measure texts with");
    const LanguageCatalogues catalogues { QLocale(language) };
    QCOMPARE(catalogues.loaded(), QStringLiteral("skarnelnet_") + language);
    WindowHarness harness;
    // The prompt that a game with a password puts into its field.
    harness.control<QLineEdit>(ObjectNames::JoinPasswordEdit)
        ->setPlaceholderText(QCoreApplication::translate("MainWindow", "Give password!"));
    TextInspector inspect;
    inspect.window(harness.window.get());
    QVERIFY2(inspect.cut.isEmpty(), qPrintable(inspect.cut.join(u'\n')));
    QCOMPARE(harness.control<QWidget>(ObjectNames::LeftPanel)->width(), 221);
}

// Every text of the sources has a translation in every catalogue, with the
// same placeholders, the same line breaks and spaces at either end, which the
// texts around it rely on, and the same file pattern, which the file dialog reads.
void tst_Translations::everyTextTranslated()
{
    QFETCH(QString, language);
    const QList<SourceText> texts = sourceTexts();
    QVERIFY(texts.size() > 50);
    QTranslator catalogue;
    QVERIFY(catalogue.load(QStringLiteral(":/i18n/skarnelnet_") + language));
    // Spaces and line breaks at either end, and a file filter's pattern.
    static const QRegularExpression ends(QStringLiteral("^\\s*|(?: \\(\\*[^)]*\\))?\\s*$"));
    const auto edges = [](const QString &text) {
        QStringList found;
        for (const QRegularExpressionMatch &match : ends.globalMatch(text))
            found << match.captured();
        return found;
    };
    QStringList missing;
    for (const SourceText &source : texts) {
        const QString translated = catalogue.translate(
            source.context.toUtf8().constData(), source.text.toUtf8().constData());
        if (translated.isEmpty())
            missing << source.context + QStringLiteral(": ") + source.text;
        else if (placeholders(translated) != placeholders(source.text)
            || edges(translated) != edges(source.text))
            missing << source.text + QStringLiteral(" != ") + translated;
    }
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(u'\n')));
}

// The window as a player meets it, in the pseudo-translation: shown, with a
// list, a status line at work, its notices, the game's menu, the question
// before hiding a row, the file dialog and the password box.
void tst_Translations::pseudoTranslatedWindow()
{
    const PseudoLanguage pseudo;
    QVERIFY(pseudo.loaded());
    auto pinger = std::make_unique<TablePinger>();
    pinger->roundTrips.insert(QStringLiteral("127.0.0.2"), 5);
    WindowHarness harness({}, std::nullopt, std::move(pinger));
    // Lobby texts stay as the lobby sent them: these hold no English.
    harness.lobby.setRouteBody(QStringLiteral("send_list.php"),
        "127.0.0.2 1 2 0 \xce\x94-1<BR>127.0.0.3 2 1 1 \xce\xa9-2<BR>");
    QVERIFY(harness.show());
    TextInspector inspect;

    // The status line while the list is read.
    QLabel *status = harness.control<QLabel>(ObjectNames::StatusLine);
    QStringList statusTexts;
    QTimer watchStatus;
    connect(&watchStatus, &QTimer::timeout, this, [&] {
        if (!status->text().isEmpty() && !statusTexts.contains(status->text()))
            statusTexts << status->text();
    });
    watchStatus.start(0);
    auto *refresh = harness.control<QPushButton>(ObjectNames::RefreshButton);
    QTest::mouseClick(refresh, Qt::LeftButton);
    QTest::mouseClick(refresh, Qt::LeftButton); // "already running"
    QVERIFY(harness.waitIdle());
    watchStatus.stop();
    QVERIFY(!statusTexts.isEmpty());
    for (const QString &text : std::as_const(statusTexts)) {
        inspect.text(QStringLiteral("status line"), text);
        if (status->fontMetrics().horizontalAdvance(text) > status->width())
            inspect.cut << QStringLiteral("status line ") + text;
    }
    QCOMPARE(harness.window->gameList().rowCount(), 2);

    // The notices of missing inputs and of a link that cannot be used.
    harness.control<QComboBox>(ObjectNames::HostAddressCombo)->setEditText(QString());
    QVERIFY(harness.click(ObjectNames::HostButton));
    harness.control<QComboBox>(ObjectNames::HostAddressCombo)->setEditText("127.0.0.1");
    QVERIFY(harness.click(ObjectNames::JoinButton));
    harness.control<QLineEdit>(ObjectNames::GamePathEdit)->setText(QStringLiteral("game"));
    harness.control<QLineEdit>(ObjectNames::GameIdEdit)->clear();
    QVERIFY(harness.click(ObjectNames::JoinButton));
    harness.window->openInviteLink(QStringLiteral("skarnelnet://nothing"));
    QCOMPARE(harness.dialogs->notices.size(), 4);
    for (const QString &notice : std::as_const(harness.dialogs->notices))
        inspect.text(QStringLiteral("notice"), notice);

    auto *grid = harness.control<GameGrid>(ObjectNames::GameGrid);
    // The game with a password: its field's prompt.
    grid->pickRow(1);
    inspect.window(harness.window.get());
    inspect.grid(grid);

    // The game's menu, from the keyboard.
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Menu);
    auto *menu = harness.window->findChild<QMenu *>(QStringLiteral("rowMenu"));
    QVERIFY(menu);
    QTRY_VERIFY(menu->isVisible());
    inspect.text(QStringLiteral("menu"), menu->accessibleName());
    for (QAction *action : menu->actions()) {
        inspect.text(QStringLiteral("menu"), action->text());
        if (menu->actionGeometry(action).width()
            < menu->fontMetrics().horizontalAdvance(action->text()))
            inspect.cut << QStringLiteral("menu ") + action->text();
    }
    menu->close();

    // The question before a row is hidden.
    RecordingDialogs questions;
    grid->setDialogs(&questions);
    QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(questions.questions.size(), 2);
    for (const QString &text : std::as_const(questions.questions))
        inspect.text(QStringLiteral("question"), text);

    // The real file dialog and password box.
    WidgetDialogs boxes(harness.window.get());
    inspectNextDialog([&inspect](QWidget *box) {
        auto *files = qobject_cast<QFileDialog *>(box);
        QVERIFY(files);
        QCOMPARE(files->nameFilters().size(), 2);
        // The pattern in brackets is the file dialog's, not a word.
        static const QRegularExpression pattern(QStringLiteral(" \\(\\*[^)]*\\)$"));
        for (QString filter : files->nameFilters())
            inspect.text(QStringLiteral("file filter"), filter.remove(pattern));
    });
    QCOMPARE(boxes.chooseGameFile(), std::nullopt);
    inspectNextDialog([&inspect](QWidget *box) {
        auto *password = qobject_cast<QInputDialog *>(box);
        QVERIFY(password);
        inspect.text(QStringLiteral("password box"), password->labelText());
        inspect.text(QStringLiteral("password box title"), password->windowTitle());
        TextInspector inside;
        inside.window(password);
        inspect.cut << inside.cut;
    });
    QCOMPARE(boxes.askPassword(UserTexts::linkPasswordPrompt(
                 QStringLiteral("192.0.2.7"), QStringLiteral("CTF 2v2"))),
        std::nullopt);

    QVERIFY2(inspect.english.isEmpty(), qPrintable(inspect.english.join(u'\n')));
    if (!fontsDrawLetters())
        QSKIP("No fonts here to measure texts with: only the words were checked");
    QVERIFY2(inspect.cut.isEmpty(), qPrintable(inspect.cut.join(u'\n')));
}

// Every failure's words, made apart from the window, in the pseudo-translation.
void tst_Translations::pseudoTranslatedFailures()
{
    const PseudoLanguage pseudo;
    QVERIFY(pseudo.loaded());
    using Lobby = LobbyFailure::Kind;
    QStringList english;
    const auto check = [&english](const QString &text) {
        if (!untranslatedPart(text).isEmpty())
            english << text;
    };
    for (const Lobby kind : { Lobby::ReadTimeout, Lobby::TooSlow, Lobby::TooManyCookies,
             Lobby::LineTooLong, Lobby::TooManyHeaderLines, Lobby::HeadersTooLarge,
             Lobby::ClosedEarly, Lobby::Undefined, Lobby::ReplyTooLarge })
        check(UserTexts::lobbyFailure({ kind, 0, {} }));
    for (const int socketError : { 10050, 10051, 10053, 10054, 10060, 10061, 10065, 11001 })
        check(UserTexts::lobbyFailure({ Lobby::Socket, socketError, {} }));
    using Flow = FlowError::Kind;
    for (const Flow kind : { Flow::UnreadableReply, Flow::BadGameId, Flow::HostRefused,
             Flow::WineNeeded, Flow::GameNotStarted })
        check(UserTexts::flowError(FlowError::of(kind, QStringLiteral("42"))));
    check(UserTexts::newVersionAvailable(QStringLiteral("127.0.0.1/")));
    check(UserTexts::cannotFocus());
    check(UserTexts::unusableInviteLink(QStringLiteral("x")));
    QVERIFY2(english.isEmpty(), qPrintable(english.join(u'\n')));
}

void tst_Translations::realProgramLoadsItsCatalogue_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("systemLanguage"); // LANG, read on Linux only
    QTest::addColumn<QString>("loaded");
    QTest::newRow("the setting") << "de"
                                 << "C.UTF-8"
                                 << "\"skarnelnet_de\" loaded";
    QTest::newRow("a setting without a catalogue") << "it"
                                                   << "C.UTF-8"
                                                   << "No catalogue";
#ifndef Q_OS_WIN
    QTest::newRow("the system's language") << ""
                                           << "ru_RU.UTF-8"
                                           << "\"skarnelnet_ru\" loaded";
    QTest::newRow("the setting wins") << "pl"
                                      << "ru_RU.UTF-8"
                                      << "\"skarnelnet_pl\" loaded";
    QTest::newRow("the system's, without a catalogue") << ""
                                                       << "it_IT.UTF-8"
                                                       << "No catalogue";
#endif
}

// The catalogues are in the program itself: the real executable, started with
// no lobby to answer it, says which it loaded (its language log) and is ended.
void tst_Translations::realProgramLoadsItsCatalogue()
{
    QFETCH(QString, setting);
    QFETCH(QString, systemLanguage);
    QFETCH(QString, loaded);
    // The test's own settings (a private folder, or the Wine prefix's
    // registry), which the program reads as the player's.
    const auto forget = qScopeGuard([] { openSettingsStore().remove(QStringLiteral("Language")); });
    if (!setting.isEmpty())
        openSettingsStore().setValue(QStringLiteral("Language"), setting);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LANG"), systemLanguage);
    environment.insert(QStringLiteral("LC_ALL"), systemLanguage);
    environment.insert(QStringLiteral("LANGUAGE"), QString());
    environment.insert(QStringLiteral("SKARNELNET_LOBBY_URL"),
        QStringLiteral("http://127.0.0.1:%1/skarnel/").arg(unusedLoopbackPort()));
    environment.insert(
        QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("skarnelnet.language.debug=true"));
    environment.insert(QStringLiteral("QT_FORCE_STDERR_LOGGING"), QStringLiteral("1"));

    QProcess program;
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedOutputChannel);
    program.start(QStringLiteral(SKARNELNET_PATH), {});
    QVERIFY(program.waitForStarted());
    QByteArray said;
    const bool told = QTest::qWaitFor(
        [&] {
            said += program.readAllStandardError();
            return said.contains("skarnelnet.language");
        },
        30000);
    program.kill();
    program.waitForFinished();
    QVERIFY2(told, said.constData());
    QVERIFY2(said.contains(loaded.toUtf8()), said.constData());
}

QTEST_MAIN(tst_Translations)
#include "tst_translations.moc"
