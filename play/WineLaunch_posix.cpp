/*
 * On POSIX systems Windows programs never start natively, so planGameLaunch sends them through
 * Wine.
 */
#include "play/WineLaunch.h"

bool startsWindowsProgramsNatively() noexcept
{
    return false;
}
