/*
 * Formats a time with the system locale's long time format, stripped of time-zone fields and built
 * once, falling back to HH:mm:ss without seconds.
 */
#include "TimeOfDay.h"

#include <QLocale>
#include <QRegularExpression>

QString timeOfDayText(const QTime &time)
{
    // The locale's long time format, less any time-zone field.
    static const QString format = [] {
        QString f = QLocale::system().timeFormat(QLocale::LongFormat);
        f.remove(QRegularExpression(QStringLiteral("\\s*t+\\s*")));
        if (!f.contains(QLatin1Char('s')))
            f = QStringLiteral("HH:mm:ss");
        return f.trimmed();
    }();
    return QLocale::system().toString(time, format);
}
