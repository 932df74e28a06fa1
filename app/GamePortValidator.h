#pragma once

#include <QValidator>

// Lets the game port's field hold only what is, or may become, a port as
// GamePort reads it: digits, then "/tcp" or "/udp" if one transport only.
// Empty is fine: no port.
class GamePortValidator final : public QValidator
{
    Q_OBJECT

public:
    using QValidator::QValidator;

    State validate(QString &input, int &position) const override;
};
