#pragma once

#include <memory>

#include <QLocale>
#include <QString>

class QTranslator;

// The language of the window and its boxes: the Language setting ("de",
// "pt_BR") when it names one, else the system's (on Windows the user's UI
// language).
QLocale chosenLanguage(const QString &setting);

// The program's catalogue for a language and Qt's own (the boxes' buttons, the
// file dialog), installed into the application for as long as this lives.
// The program's catalogues are built in; Qt's come from the system's Qt where
// it has them (Linux) and are built in elsewhere (Windows).
class LanguageCatalogues final
{
    Q_DISABLE_COPY_MOVE(LanguageCatalogues)

public:
    explicit LanguageCatalogues(const QLocale &language);
    ~LanguageCatalogues();

    // The catalogue in use ("skarnelnet_de"); empty when the program has none
    // for the language, which leaves every text, Qt's too, in English.
    QString loaded() const { return m_loaded; }

private:
    std::unique_ptr<QTranslator> m_own;
    std::unique_ptr<QTranslator> m_qt;
    QString m_loaded;
};
