#include "app/ProgramIcon.h"

#include <QString>

// Q_INIT_RESOURCE declares a function of the global namespace: it is called
// from file scope, not from a namespace of ours.
static void registerResources()
{
    static const bool registered = [] {
        Q_INIT_RESOURCE(resources);
        return true;
    }();
    Q_UNUSED(registered);
}

QIcon programIcon()
{
    registerResources();
    return QIcon(QStringLiteral(":/icons/skarnelnet-32.png"));
}
