#pragma once

#include <optional>

#include <QString>
#include <QStringView>

// A link that takes a player straight into a game:
// skarnelnet://join/<IPv4 address>/<decimal game id>. Nothing else is a link:
// no port, no password, no query, no trailing part.
struct InviteLink
{
    QString address; // dotted decimal, as it is joined
    QString gameId; // decimal, no leading zeros, as the lobby is asked for it

    static constexpr QStringView Scheme = u"skarnelnet";
    // Longer texts are not read at all.
    static constexpr qsizetype MaxLength = 128;

    // nullopt for anything that is not exactly such a link.
    static std::optional<InviteLink> parse(QStringView text);
    // nullopt when the address or id would not make a link that parse() reads back.
    static std::optional<QString> format(const QString &address, const QString &gameId);

    QString toString() const;

    friend bool operator==(const InviteLink &, const InviteLink &) = default;
};
