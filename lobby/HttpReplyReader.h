#pragma once

#include <optional>

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include "lobby/LobbyFailure.h"

// Reads one HTTP reply as the lobby's players' client always has: the status
// code is the second word of the status line (-1 when it is no number), only
// "100" is skipped, redirects and codes outside 2xx fail with the status line,
// and the body follows HTTP/1.1's length rules. Bytes in, outcome out; the
// transport feeds it and reports the close and the time-outs.
class HttpReplyReader final
{
public:
    static constexpr qsizetype MaxLineLength = 16384;
    static constexpr qsizetype MaxBodyBytes = qsizetype { 8 } * 1024 * 1024;
    // Every line before the body (status lines of interim replies included)
    // and every trailer line counts against these, so a lobby that sends
    // header lines without end cannot make the client keep them. The lobby
    // itself sends half a dozen.
    static constexpr int MaxHeaderLines = 100;
    static constexpr qsizetype MaxHeaderBytes = qsizetype { 64 } * 1024;

    // Feeds bytes as they arrive. Ignored once finished.
    void feed(QByteArrayView bytes);
    // The service closed the connection.
    void closed();

    bool isFinished() const { return m_state == State::Done || m_state == State::Failed; }
    // Why the reply failed; nullopt while reading or on success.
    std::optional<LobbyFailure> failure() const;
    const QByteArray &body() const { return m_body; }
    // A finished, successful reply after which the connection may serve the
    // next request: the lobby asked for keep-alive and has not closed it.
    bool keepsConnection() const;
    // The reply is refused and its body is read only to be dropped; the
    // transport then allows each wait for data only a short time.
    bool isDrainingRefusedReply() const { return m_state == State::Body && refused(); }
    // Values of every Set-Cookie and Set-Cookie2 header, in order; none
    // unless the reply's header block ended with its empty line, so a block
    // that failed (over a cap, a line too long, closed midway) sets no cookie.
    QList<QByteArray> cookieHeaders() const
    {
        return m_headersEnded ? m_cookies : QList<QByteArray> {};
    }

private:
    enum class State
    {
        StatusLine,
        Headers,
        Body,
        Done,
        Failed
    };
    enum class Framing
    {
        None,
        Length,
        Chunked,
        UntilClose
    };
    enum class ChunkPart
    {
        Size,
        Data,
        DataEnd,
        Trailer
    };

    std::optional<QByteArray> takeLine();
    std::optional<QByteArray> takeHeaderLine();
    void statusLine(const QByteArray &line);
    void headerLine(const QByteArray &line);
    void headersEnded(bool cutOff);
    void readBody();
    void readChunks();
    bool appendBody(QByteArrayView bytes);
    void finish();
    void fail(LobbyFailure::Kind kind, QString detail = {});
    bool refused() const;

    State m_state = State::StatusLine;
    QByteArray m_pending;
    QByteArray m_statusLine;
    int m_status = -1;
    bool m_keepAliveAsked = false;
    bool m_hasLocation = false;
    qint64 m_contentLength = -1;
    bool m_chunked = false;
    Framing m_framing = Framing::None;
    qint64 m_remaining = 0;
    ChunkPart m_chunkPart = ChunkPart::Size;
    bool m_closed = false;
    bool m_cutShort = false;
    bool m_headersEnded = false;
    int m_headerLines = 0;
    qsizetype m_headerBytes = 0;
    qsizetype m_dropped = 0; // body bytes of a refused reply, read and dropped
    QByteArray m_body;
    QList<QByteArray> m_cookies;
    LobbyFailure m_failure;
};
