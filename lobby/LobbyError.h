#pragma once

#include "Failure.h"

// The failure of one lobby request. Only its message text is used.
class LobbyError final : public Failure
{
public:
    using Failure::Failure;
};
