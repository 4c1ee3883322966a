#include "ClientArt.h"

#include <QString>

static void initClientArt()
{
    // The resources live in a static library: register them before use.
    static const bool done = [] {
        Q_INIT_RESOURCE(clientart);
        return true;
    }();
    Q_UNUSED(done);
}

namespace ClientArt {

QIcon programIcon()
{
    initClientArt();
    // One shared icon, so that every copy compares equal (same cache key).
    static const QIcon icon = [] {
        QIcon made;
        for (int size : {16, 24, 32, 48, 64, 128, 256})
            made.addFile(QStringLiteral(":/art/talvora-%1.png").arg(size), QSize(size, size));
        return made;
    }();
    return icon;
}

QPixmap newUserBackground()
{
    initClientArt();
    return QPixmap(QStringLiteral(":/art/newuser.jpg"));
}

QPixmap messageOfDayBackground()
{
    initClientArt();
    return QPixmap(QStringLiteral(":/art/message.jpg"));
}

} // namespace ClientArt
