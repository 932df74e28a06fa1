#include "app/GamePortValidator.h"

#include <QRegularExpression>

#include "router/GamePort.h"

QValidator::State GamePortValidator::validate(QString &input, int &) const
{
    if (input.trimmed().isEmpty() || GamePort::fromText(input))
        return Acceptable;
    // What typing may still turn into a port: a number under 65536 (0 too,
    // on the way to 0-less digits), then the start of a transport.
    static const QRegularExpression beginning(
        QStringLiteral("^\\s*\\d{0,5}\\s*(/\\s*(t(cp?)?|u(dp?)?)?\\s*)?$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = beginning.match(input);
    if (!match.hasMatch())
        return Invalid;
    const QString digits = input.section(u'/', 0, 0).trimmed();
    return digits.toUInt() > 65535 ? Invalid : Intermediate;
}
