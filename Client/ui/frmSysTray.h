#pragma once

#include <memory>

#include <QIcon>
#include <QList>
#include <QObject>
#include <QString>

#include "SysTrayBackend.h"

class QAction;
class QMenu;

// One icon in the desktop's notification area, with a tip, a pop-up menu built
// at run time and balloon messages. Activity on the icon, menu choices and
// balloon activity come back as the events below. The icon exists exactly as
// long as the component.
//
// Menu bookkeeping: the item array mnuSysTray always holds element 0, empty
// and hidden until the first AddMenuItem takes it; later items go to the next
// index. Removing an item moves its followers up by one place, each keeping the
// enabled state of the place it moves into.
class frmSysTray : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString ToolTip READ ToolTip WRITE setToolTip)
    Q_PROPERTY(QIcon IconHandle READ IconHandle WRITE setIconHandle)
    Q_PROPERTY(int DefaultMenuIndex READ DefaultMenuIndex WRITE setDefaultMenuIndex)
public:
    // The tip before any other is set: the program's description.
    static const QString InitialTip;

    // backend: the desktop side; null takes the Qt tray icon.
    explicit frmSysTray(QObject *parent = nullptr, std::unique_ptr<SysTrayBackend> backend = {});
    ~frmSysTray() override;

    // Balloons are always available here. iconKind: 0 none, 1 information,
    // 2 warning, 3 error. The message is cut to 255 characters, the title to
    // 63; the time-out goes to the desktop, which applies its own limits.
    void ShowBalloonTip(const QString &message, const QString &title, int iconKind, int timeoutMs);

    QString ToolTip() const { return m_tip; }
    void setToolTip(const QString &text); // cut to 127 characters

    QIcon IconHandle() const { return m_icon; }
    void setIconHandle(const QIcon &icon); // the same icon again changes nothing

    // Adds a visible item at the end; "-" makes a separator line. Returns its index.
    int AddMenuItem(const QString &caption, const QString &key = QString(), bool isDefault = false);
    // Indices outside the loaded items are ignored.
    void EnableMenuItem(int index, bool enabled);
    void RemoveMenuItem(int index);

    int DefaultMenuIndex() const { return m_defaultIndex; }
    void setDefaultMenuIndex(int index); // an index outside the items sets 0

    // Shows the menu at the mouse position, the default item in bold.
    void ShowMenu();

    // A notification code from the desktop (see SysTrayCodes.h): raises the
    // event that the code stands for, or nothing.
    void HandleNotification(int code);

    // Read access for the owner and tests.
    QMenu *menu() const { return m_menu.get(); }
    int menuItemCount() const { return int(m_items.size()); } // loaded elements
    QString menuItemCaption(int index) const;
    QString menuItemKey(int index) const;
    bool menuItemEnabled(int index) const;
    bool menuItemVisible(int index) const;

signals:
    void SysTrayMouseDown(int button);
    void SysTrayMouseUp(int button);
    void SysTrayMouseMove();
    void SysTrayDoubleClick(int button);
    void MenuClick(int index, const QString &key);
    void BalloonShow();
    void BalloonHide();
    void BalloonTimeOut();
    void BalloonClicked();

private:
    bool IsValidMenuIndex(int index) const;
    QAction *newItem();
    static void setCaption(QAction *item, const QString &caption);
    void itemTriggered(QAction *item);

    std::unique_ptr<SysTrayBackend> m_backend;
    std::unique_ptr<QMenu> m_menu; // mnuPopup
    QList<QAction *> m_items;      // mnuSysTray
    bool m_firstItemAdded = false;
    int m_defaultIndex = 0;
    QString m_tip;
    QIcon m_icon;
};
