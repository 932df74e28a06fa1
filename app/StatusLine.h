#pragma once

#include <QLabel>
#include <QTimer>

// The line under the game list that says what is running. A screen reader
// hears it without going there: it is a notification that shows while it
// has something to say, is hidden while it is empty, and tells each new text
// as showing anew. Quick changes (a ping count) are told at most once a
// spell, the newest text at the spell's end.
class StatusLine final : public QLabel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StatusLine)

public:
    explicit StatusLine(QWidget *parent = nullptr);

    // Shows `text` and tells a reader of it; the same text again tells nothing.
    void setStatus(const QString &text);

private:
    void announce();

    // Runs from a text told until a reader may be told the next.
    QTimer m_spell;
    bool m_held = false;
};
