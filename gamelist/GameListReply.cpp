#include "gamelist/GameListReply.h"

#include <algorithm>

#include "gamelist/GameIdText.h"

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

} // namespace

namespace GameListReply {

ParsedGameList parse(QStringView reply)
{
    static constexpr QStringView Mark = u"<BR>";
    ParsedGameList parsed;

    qsizetype pos = 0;
    ForwardFinder spaces(reply, u" ");
    ForwardFinder marks(reply, Mark);
    const auto partBeforeSpace = [&]() {
        const qsizetype space = spaces.from(pos);
        return space < 0 ? QStringView() : reply.sliced(pos, space - pos);
    };
    // Without a space left the remaining text stays as it is.
    const auto cutAfterSpace = [&]() {
        const qsizetype space = spaces.from(pos);
        if (space >= 0)
            pos = space + 1;
    };

    while (marks.from(pos) >= 0) {
        if (parsed.rows.size() == MaxRows) {
            parsed.rowsDropped = true;
            break;
        }
        GameRow row;
        row.address = partBeforeSpace().left(GameRow::MaxAddressLength).toString();
        cutAfterSpace();
        bool ok = false;
        const QStringView idText = partBeforeSpace();
        row.gameId = GameIdText::parse(idText, &ok);
        if (!ok) {
            parsed.rows.push_back(std::move(row));
            parsed.badGameId = idText.toString();
            return parsed;
        }
        cutAfterSpace();
        row.players = partBeforeSpace().toString();
        cutAfterSpace();
        row.hasPassword = partBeforeSpace() == u"1";
        cutAfterSpace();
        const qsizetype end = marks.from(pos);
        if (end >= 0) {
            row.description = reply.sliced(pos, end - pos).toString();
            pos = end + Mark.size();
        } else {
            // The parts above ran past the last mark; dropping three
            // characters still shortens the text, so the loop ends.
            pos = std::min(pos + 3, reply.size());
        }
        parsed.rows.push_back(std::move(row));
    }
    return parsed;
}

ParsedGameList parse(const QByteArray &reply)
{
    return parse(QString::fromUtf8(reply));
}

} // namespace GameListReply
