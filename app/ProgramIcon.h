#pragma once

#include <QIcon>

// The program's icon, from the resources built into the window's library.
// Asking for it registers them: a static library's resources are dropped by
// the linker unless something names them.
QIcon programIcon();
