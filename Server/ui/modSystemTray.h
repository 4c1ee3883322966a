#pragma once

#include <QObject>
#include <QString>

class QMenu;
class QWidget;

// The server's icon in the desktop's notification area. The window talks to
// this interface only; QtSystemTray is the real one, tests use a fake.
class modSystemTray : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Whether the desktop has a notification area right now.
    virtual bool isAvailable() const = 0;

    // Adds the icon with the window's icon and the tip; a right click on it
    // opens menu.
    virtual void AddTrayIcon(QWidget *window, const QString &tip, QMenu *menu) = 0;
    virtual void RemoveTrayIcon() = 0;

signals:
    // The left button was released on the icon.
    void leftButtonUp();
};
