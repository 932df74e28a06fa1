#pragma once

#include <optional>

#include <QString>
#include <QStringView>

// Game ids as the lobby sends them and as the list shows them. The accepted
// forms are the ones players have always seen.
namespace GameIdText {

// An optional sign, then decimal digits within the signed 32-bit range, or up
// to eight significant hex digits (a 32-bit pattern) behind "$", "x", "X", "0x"
// or "0X". An empty text is a game without an id. *ok is false for any other text.
std::optional<qint32> parse(QStringView text, bool *ok);

} // namespace GameIdText
