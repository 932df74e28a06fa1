#include "GameList.h"

#include <algorithm>
#include <exception>

#include "GameListTable.h"
#include "LobbyEndpoints.h"

namespace {

// The first occurrence of a needle at or after a start that only ever moves
// forward. A found place stays valid until the start passes it, and "none
// left" stays true, so a reply is searched in linear time however it is cut.
class ForwardFinder final
{
public:
    ForwardFinder(QStringView text, QStringView needle)
        : m_text(text)
        , m_needle(needle)
    { }

    qsizetype from(qsizetype start)
    {
        if (m_hit == NoneLeft || m_hit >= start)
            return m_hit;
        m_hit = m_text.indexOf(m_needle, start);
        return m_hit;
    }

private:
    static constexpr qsizetype NoneLeft = -1;
    QStringView m_text;
    QStringView m_needle;
    qsizetype m_hit = -2; // not searched yet
};

void applyPings(GameListTable &table, const QStringList &hosts, const PingHosts &pingHosts,
    const QString &unavailableText)
{
    if (hosts.isEmpty())
        return;
    const std::optional<QStringList> results = pingHosts(hosts);
    for (int row = 0; row < hosts.size(); ++row) {
        QString text;
        if (!results)
            text = unavailableText;
        else if (row < results->size())
            text = results->at(row);
        table.setText(row, GameListTable::PING, text);
    }
}

} // namespace

void loadGameList(GameListTable &table, const QString &reply, const PingHosts &pingHosts,
    const QString &unavailableText)
{
    using F = GameListTable::Field;
    static const QString mark = QStringLiteral("<BR>");

    table.close();
    table.open();

    // Every part ends at the next space of the whole remaining text, even
    // past a "<BR>": a short record borrows its missing parts from the next.
    qsizetype pos = 0;
    ForwardFinder spaces(reply, u" ");
    ForwardFinder marks(reply, mark);
    const auto partBeforeSpace = [&]() {
        const qsizetype space = spaces.from(pos);
        return space < 0 ? QString() : reply.mid(pos, space - pos);
    };
    const auto cutAfterSpace = [&]() {
        const qsizetype space = spaces.from(pos);
        if (space >= 0)
            pos = space + 1;
    };

    QStringList hosts;
    try {
        while (marks.from(pos) >= 0) {
            table.append();
            table.setFieldText(F::IP, partBeforeSpace());
            cutAfterSpace();
            // The host is pinged as the row holds it, i.e. after the cut.
            hosts.append(table.fieldText(F::IP));
            table.setFieldText(F::Game_ID, partBeforeSpace());
            cutAfterSpace();
            table.setFieldText(F::Players, partBeforeSpace());
            cutAfterSpace();
            const bool password = partBeforeSpace() == QLatin1String("1");
            table.setFieldText(
                F::Password, password ? QStringLiteral("Yes") : QStringLiteral("No"));
            cutAfterSpace();
            const qsizetype end = marks.from(pos);
            if (end >= 0) {
                table.setFieldText(F::Description, reply.mid(pos, end - pos));
                pos = end + mark.size();
            } else {
                // The parts above ran past the last mark; dropping three
                // characters still shortens the text, so the loop ends.
                table.setFieldText(F::Description, QString());
                pos = std::min(pos + 3, reply.size());
            }
            table.post();
        }
    } catch (...) {
        // The half-filled row stays pending and is shown with its ping, so
        // the rows read so far are pinged before the failure goes on.
        const std::exception_ptr failure = std::current_exception();
        try {
            applyPings(table, hosts, pingHosts, unavailableText);
        } catch (...) {
            // The conversion failure is what the user must see.
        }
        std::rethrow_exception(failure);
    }
    applyPings(table, hosts, pingHosts, unavailableText);
}

void loadGameList(GameListTable &table, const QByteArray &reply, const PingHosts &pingHosts,
    const QString &unavailableText)
{
    loadGameList(table, LobbyReply::text(reply), pingHosts, unavailableText);
}
