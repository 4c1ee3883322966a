/*
 * Declares the tray implementation that backs modSystemTray with a QSystemTrayIcon, created when
 * first added and held in m_icon until removed.
 */
#pragma once

#include "modSystemTray.h"

class QSystemTrayIcon;

// modSystemTray over QSystemTrayIcon.
class QtSystemTray : public modSystemTray
{
    Q_OBJECT
public:
    explicit QtSystemTray(QObject *parent = nullptr);
    ~QtSystemTray() override;

    bool isAvailable() const override;
    void AddTrayIcon(QWidget *window, const QString &tip, QMenu *menu) override;
    void RemoveTrayIcon() override;

private:
    QSystemTrayIcon *m_icon = nullptr;
};
