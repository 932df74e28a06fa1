/*
 * On Windows, Windows programs start directly, so planGameLaunch never looks for Wine.
 */
#include "WineLaunch.h"

bool startsWindowsProgramsNatively() noexcept
{
    return true;
}
