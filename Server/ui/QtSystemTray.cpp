#include "QtSystemTray.h"

#include <QMenu>
#include <QSystemTrayIcon>
#include <QWidget>

QtSystemTray::QtSystemTray(QObject *parent)
    : modSystemTray(parent)
{
}

QtSystemTray::~QtSystemTray()
{
    RemoveTrayIcon();
}

bool QtSystemTray::isAvailable() const
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void QtSystemTray::AddTrayIcon(QWidget *window, const QString &tip, QMenu *menu)
{
    if (!m_icon) {
        m_icon = new QSystemTrayIcon(this);
        connect(m_icon, &QSystemTrayIcon::activated, this,
                [this](QSystemTrayIcon::ActivationReason reason) {
                    // A right click opens the context menu by itself.
                    if (reason == QSystemTrayIcon::Trigger)
                        emit leftButtonUp();
                });
    }
    m_icon->setIcon(window->windowIcon());
    m_icon->setToolTip(tip);
    m_icon->setContextMenu(menu);
    m_icon->show();
}

void QtSystemTray::RemoveTrayIcon()
{
    if (!m_icon)
        return;
    m_icon->hide();
    // May run inside a click on the icon's own menu: let that finish first.
    m_icon->deleteLater();
    m_icon = nullptr;
}
