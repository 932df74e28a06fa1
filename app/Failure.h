#pragma once

#include <exception>

#include <QString>

// A failure that ends an event handler and is shown to the user with its
// message text. Every failure the program raises on purpose derives from it,
// so one catch at the handler boundary reports them all the same way.
class Failure : public std::exception
{
public:
    explicit Failure(QString message)
        : m_message(std::move(message))
        , m_utf8(m_message.toUtf8())
    { }

    const QString &message() const noexcept { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};
