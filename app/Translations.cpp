/*
 * Picks the UI language and keeps the program's catalogue and Qt's installed in the application
 * while a LanguageCatalogues lives. The constructor loads the program's catalogue from the
 * built-in resources. Only when that succeeds does it install it and look for Qt's base catalogue,
 * built in first and then in the Qt installation's translations folder. The destructor removes
 * both, Qt's first.
 */
#include "app/Translations.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLoggingCategory>
#include <QTranslator>

namespace {

Q_LOGGING_CATEGORY(languageLog, "skarnelnet.language", QtWarningMsg)

const QString BuiltIn = QStringLiteral(":/i18n");

std::unique_ptr<QTranslator> loadCatalogue(
    const QLocale &language, const QString &name, const QStringList &folders)
{
    auto catalogue = std::make_unique<QTranslator>();
    for (const QString &folder : folders) {
        // QTranslator::load with a locale tries each of its UI languages, the longer form first
        // (skarnelnet_pt_BR before skarnelnet_pt), and the first folder in the list that holds a
        // match wins.
        if (catalogue->load(language, name, QStringLiteral("_"), folder))
            return catalogue;
    }
    return nullptr;
}

} // namespace

QLocale chosenLanguage(const QString &setting)
{
    return setting.isEmpty() ? QLocale::system() : QLocale(setting);
}

LanguageCatalogues::LanguageCatalogues(const QLocale &language)
    : m_own(loadCatalogue(language, QStringLiteral("skarnelnet"), { BuiltIn }))
{
    // English is the source: a language without a catalogue of ours stays
    // English throughout rather than half in Qt's words.
    if (!m_own) {
        qCDebug(languageLog) << "No catalogue for" << language.uiLanguages();
        return;
    }
    m_loaded = QFileInfo(m_own->filePath()).completeBaseName();
    QCoreApplication::installTranslator(m_own.get());
    m_qt = loadCatalogue(language, QStringLiteral("qtbase"),
        { BuiltIn, QLibraryInfo::path(QLibraryInfo::TranslationsPath) });
    if (m_qt)
        QCoreApplication::installTranslator(m_qt.get());
    qCDebug(languageLog) << "Catalogue" << m_loaded << "loaded, Qt's"
                         << (m_qt ? m_qt->filePath() : QStringLiteral("missing"));
}

LanguageCatalogues::~LanguageCatalogues()
{
    if (m_qt)
        QCoreApplication::removeTranslator(m_qt.get());
    if (m_own)
        QCoreApplication::removeTranslator(m_own.get());
}
