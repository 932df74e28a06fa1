#pragma once

#include <chrono>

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
    // About as long as a reader takes to say a short line.
    static constexpr std::chrono::milliseconds DefaultSpell { 2000 };

    explicit StatusLine(QWidget *parent = nullptr, std::chrono::milliseconds spell = DefaultSpell);

    // Shows `text` and tells a reader of it; the same text again tells nothing.
    void setStatus(const QString &text);

signals:
    // A reader has been told the line's text (while the window is shown).
    void told(const QString &text);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void announce();

    // Runs from a text told until a reader may be told the next.
    QTimer m_spell;
    bool m_held = false;
};
