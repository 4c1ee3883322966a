#pragma once

#include <QString>
#include <QTime>

// The time of day as text in the locale's time format, with hours, minutes
// and seconds (used for time stamps and the server's start time).
QString timeOfDayText(const QTime &time = QTime::currentTime());
