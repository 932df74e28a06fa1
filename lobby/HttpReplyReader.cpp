/*
 * Parses an HTTP/1.x reply incrementally: feed appends bytes to m_pending and drives a state
 * machine from StatusLine through Headers to Body, ending in Done or Failed, and closed marks the
 * end of the stream and settles any partial line. Header lines set the keep-alive, Location,
 * length, chunking and cookie state, and headersEnded picks a framing from them. Body bytes are
 * collected up to MaxBodyBytes, except that a refused reply's body is only counted and dropped.
 * Caps on line length, header line count and header bytes turn into failures of their own kinds.
 */
#include "lobby/HttpReplyReader.h"

namespace {

bool isSuccess(int status)
{
    // A status of -1 from an unreadable status line is not a success.
    return status >= 200 && status <= 299;
}

// The second space-separated word, read as a decimal number; -1 otherwise.
int statusCodeOf(const QByteArray &statusLine)
{
    // "HTTP/1.1 200 OK" gives "200"; a doubled space leaves an empty second word, which reads as
    // -1.
    const QList<QByteArray> words = statusLine.split(' ');
    if (words.size() < 2)
        return -1;
    bool ok = false;
    const int code = words.at(1).toInt(&ok, 10);
    return ok ? code : -1;
}

} // namespace

std::optional<LobbyFailure> HttpReplyReader::failure() const
{
    if (m_state != State::Failed)
        return std::nullopt;
    return m_failure;
}

bool HttpReplyReader::keepsConnection() const
{
    // Reuse needs a clean finish, a keep-alive request, no close, a body read to its end, a
    // framing with a defined end and no bytes left over from this reply.
    return m_state == State::Done && m_keepAliveAsked && !m_closed && !m_cutShort
        && m_framing != Framing::UntilClose && m_pending.isEmpty();
}

bool HttpReplyReader::refused() const
{
    // A Location header refuses even a 2xx reply.
    return !isSuccess(m_status) || m_hasLocation;
}

void HttpReplyReader::fail(LobbyFailure::Kind kind, QString detail)
{
    m_state = State::Failed;
    m_failure = LobbyFailure { kind, 0, std::move(detail) };
    // A failed reply hands back no partial body.
    m_body.clear();
}

void HttpReplyReader::finish()
{
    if (refused())
        fail(LobbyFailure::Kind::Refused, QString::fromLatin1(m_statusLine));
    else
        m_state = State::Done;
}

std::optional<QByteArray> HttpReplyReader::takeLine()
{
    const qsizetype end = m_pending.indexOf('\n');
    if (end < 0) {
        // A carriage return may still come before the line feed.
        if (m_pending.size() > MaxLineLength + 1)
            fail(LobbyFailure::Kind::LineTooLong);
        return std::nullopt;
    }
    QByteArray line = m_pending.left(end);
    m_pending.remove(0, end + 1);
    // A bare line feed also ends a line.
    if (line.endsWith('\r'))
        line.chop(1);
    if (line.size() > MaxLineLength) {
        fail(LobbyFailure::Kind::LineTooLong);
        return std::nullopt;
    }
    return line;
}

// A line of the header block or of the trailers, counted against their caps.
std::optional<QByteArray> HttpReplyReader::takeHeaderLine()
{
    std::optional<QByteArray> line = takeLine();
    if (!line)
        return line;
    // The counts are never reset, so interim 100 replies and trailers use up the same caps as the
    // final headers; the empty line ending a block counts as a line too.
    m_headerBytes += line->size();
    if (++m_headerLines > MaxHeaderLines) {
        fail(LobbyFailure::Kind::TooManyHeaderLines);
        return std::nullopt;
    }
    if (m_headerBytes > MaxHeaderBytes) {
        fail(LobbyFailure::Kind::HeadersTooLarge);
        return std::nullopt;
    }
    return line;
}

void HttpReplyReader::feed(QByteArrayView bytes)
{
    if (isFinished())
        return;
    m_pending.append(bytes);
    // takeHeaderLine gives nothing both when a line is still incomplete and after a failure, and
    // either case ends this call.
    while (m_state == State::StatusLine || m_state == State::Headers) {
        const std::optional<QByteArray> line = takeHeaderLine();
        if (!line)
            return;
        if (m_state == State::StatusLine)
            statusLine(*line);
        else if (line->isEmpty())
            headersEnded(false);
        else
            headerLine(*line);
    }
    // Covers bytes for a reply already in Body; after headersEnded has read the buffered bytes in
    // this call, a repeated read finds nothing more to take.
    if (m_state == State::Body)
        readBody();
}

void HttpReplyReader::closed()
{
    // Set before the state checks so readBody and finish see the close.
    m_closed = true;
    if (isFinished())
        return;
    if (m_state == State::StatusLine) {
        if (m_pending.isEmpty()) {
            fail(LobbyFailure::Kind::ClosedEarly);
            return;
        }
        // A last line without its line feed still counts as a line.
        QByteArray line = std::exchange(m_pending, {});
        if (line.endsWith('\r'))
            line.chop(1);
        statusLine(line);
    }
    // Also reached straight after the status-line branch, so a reply that ends right after its
    // status line is handled as headers cut off.
    if (m_state == State::Headers) {
        QByteArray line = std::exchange(m_pending, {});
        if (line.endsWith('\r'))
            line.chop(1);
        // A last header line without its line feed is still applied before the block ends.
        if (!line.isEmpty())
            headerLine(line);
        headersEnded(true);
        return;
    }
    // readBody sees m_closed and either finishes an until-close body or marks a short one as cut
    // short.
    if (m_state == State::Body)
        readBody();
}

void HttpReplyReader::statusLine(const QByteArray &line)
{
    // Resetting the header state per status line keeps an interim 100 reply's headers out of the
    // final reply.
    m_statusLine = line;
    m_status = statusCodeOf(line);
    m_keepAliveAsked = false;
    m_hasLocation = false;
    m_contentLength = -1;
    m_chunked = false;
    m_cookies.clear();
    m_headersEnded = false;
    m_state = State::Headers;
}

void HttpReplyReader::headerLine(const QByteArray &line)
{
    const qsizetype colon = line.indexOf(':');
    // A line with no colon, or with nothing before it, is skipped.
    if (colon <= 0)
        return;
    const QByteArray name = line.left(colon).trimmed().toLower();
    const QByteArray value = line.mid(colon + 1).trimmed();
    if (name == "connection" || name == "proxy-connection") {
        if (value.toLower() == "keep-alive")
            m_keepAliveAsked = true;
    } else if (name == "location") {
        // Once a non-empty Location is seen it stays set for this reply.
        m_hasLocation = m_hasLocation || !value.isEmpty();
    } else if (name == "content-length") {
        bool ok = false;
        const qint64 length = value.toLongLong(&ok);
        // The last Content-Length wins; an unreadable one gives -1, and any value that is not
        // positive nor 0 falls through to chunked or until-close framing.
        m_contentLength = ok ? length : -1;
    } else if (name == "transfer-encoding") {
        m_chunked = value.toLower().contains("chunked");
    } else if (name == "set-cookie" || name == "set-cookie2") {
        m_cookies << value;
    }
}

void HttpReplyReader::headersEnded(bool cutOff)
{
    if (m_status == 100) {
        // An interim reply: the real one follows.
        m_state = State::StatusLine;
        if (cutOff)
            fail(LobbyFailure::Kind::ClosedEarly);
        return;
    }
    // A close before the empty line leaves the block unfinished.
    m_headersEnded = !cutOff;
    // Bodyless statuses and a zero length come first, then a positive length beats chunking:
    // "Content-Length: 5" with chunked encoding reads 5 plain bytes.
    if (m_status == 204 || m_status == 304 || m_contentLength == 0)
        m_framing = Framing::None;
    else if (m_contentLength > 0)
        m_framing = Framing::Length;
    else if (m_chunked)
        m_framing = Framing::Chunked;
    else
        m_framing = Framing::UntilClose;
    // -1 for framings without a length; chunked framing sets it per chunk.
    m_remaining = m_contentLength;

    // A cut-off accepted reply with no defined end cannot be read; a refused one goes on to Body
    // and finishes as Refused.
    if (cutOff && !refused() && m_framing == Framing::UntilClose) {
        fail(LobbyFailure::Kind::Undefined);
        return;
    }
    m_state = State::Body;
    readBody();
}

bool HttpReplyReader::appendBody(QByteArrayView bytes)
{
    if (refused()) {
        // Read only to be dropped; a body without end ends the reading.
        m_dropped += bytes.size();
        if (m_dropped > MaxBodyBytes) {
            m_cutShort = true;
            finish();
            return false;
        }
        return true;
    }
    // An accepted body over the cap fails the whole reply, and fail clears what was collected.
    if (m_body.size() + bytes.size() > MaxBodyBytes) {
        fail(LobbyFailure::Kind::ReplyTooLarge);
        return false;
    }
    m_body.append(bytes);
    return true;
}

void HttpReplyReader::readBody()
{
    switch (m_framing) {
    case Framing::None:
        finish();
        return;
    case Framing::Length: {
        // At most the bytes still owed are taken: with 10 owed and 25 buffered, 15 stay in
        // m_pending, which keeps keepsConnection false.
        const qsizetype n = qsizetype(qMin<qint64>(m_remaining, m_pending.size()));
        if (!appendBody(QByteArrayView(m_pending).first(n)))
            return;
        m_pending.remove(0, n);
        m_remaining -= n;
        if (m_remaining == 0) {
            finish();
        } else if (m_closed) {
            // Cut short by the close: returned as it came.
            m_cutShort = true;
            finish();
        }
        return;
    }
    case Framing::UntilClose:
        if (!appendBody(m_pending))
            return;
        m_pending.clear();
        if (m_closed)
            finish();
        return;
    case Framing::Chunked:
        readChunks();
        return;
    }
}

void HttpReplyReader::readChunks()
{
    while (m_state == State::Body) {
        // A chunk read only in part waits for more bytes here, as with a fixed length.
        if (m_chunkPart == ChunkPart::Data) {
            const qsizetype n = qsizetype(qMin<qint64>(m_remaining, m_pending.size()));
            if (!appendBody(QByteArrayView(m_pending).first(n)))
                return;
            m_pending.remove(0, n);
            m_remaining -= n;
            if (m_remaining > 0)
                break;
            // The line that ends a chunk's data is then read on its own and its contents are not
            // checked.
            m_chunkPart = ChunkPart::DataEnd;
            continue;
        }
        const std::optional<QByteArray> line
            = m_chunkPart == ChunkPart::Trailer ? takeHeaderLine() : takeLine();
        if (!line) {
            // A failed line read has left Failed; otherwise the line is only incomplete and more
            // bytes are needed.
            if (m_state != State::Body)
                return;
            break;
        }
        if (m_chunkPart == ChunkPart::Size) {
            bool ok = false;
            // Only the hex before any ';' counts: "1a;name=x" gives 26. An unreadable size ends
            // reading, cut short, with the body collected so far.
            const qint64 size = line->split(';').first().trimmed().toLongLong(&ok, 16);
            if (!ok || size < 0) {
                m_cutShort = true;
                finish();
                return;
            }
            m_remaining = size;
            m_chunkPart = size == 0 ? ChunkPart::Trailer : ChunkPart::Data;
        } else if (m_chunkPart == ChunkPart::DataEnd) {
            m_chunkPart = ChunkPart::Size;
        } else if (line->isEmpty()) {
            finish();
            return;
        }
    }
    // A close in the middle of a chunk still returns what was read, marked cut short.
    if (m_state == State::Body && m_closed) {
        m_cutShort = true;
        finish();
    }
}
