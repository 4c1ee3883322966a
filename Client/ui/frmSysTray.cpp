/*
 * Owns one tray icon through a SysTrayBackend, together with the pop-up menu shown for it. The
 * constructor adds the icon and wires the backend's notify callback to HandleNotification. It also
 * creates a hidden element 0 that the first AddMenuItem takes over; later items are appended.
 * Notification codes become the tray and balloon signals, and each triggered action becomes
 * MenuClick with its current index and key. The destructor unhooks the callback and removes the
 * icon.
 */
#include "frmSysTray.h"

#include <QAction>
#include <QCursor>
#include <QFont>
#include <QMenu>

#include "ClientArt.h"
#include "QtSysTrayBackend.h"
#include "SysTrayCodes.h"

const QString frmSysTray::InitialTip = QStringLiteral("Talvora Client");

frmSysTray::frmSysTray(QObject *parent, std::unique_ptr<SysTrayBackend> backend)
    : QObject(parent)
    , m_backend(std::move(backend))
    , m_menu(std::make_unique<QMenu>(QStringLiteral("&Popup")))
    , m_tip(cutTrayText(InitialTip, SysTrayLimits::TipChars))
    , m_icon(ClientArt::programIcon())
{
    setObjectName(QStringLiteral("frmSysTray"));
    m_menu->setObjectName(QStringLiteral("mnuPopup"));
    // Element 0 exists from the start, empty and hidden, until the first item.
    QAction *first = newItem();
    first->setVisible(false);
    m_items.append(first);

    if (!m_backend)
        m_backend = std::make_unique<QtSysTrayBackend>();
    // The callback captures this, which is why the destructor clears it before remove.
    m_backend->notify = [this](int code) { HandleNotification(code); };
    m_backend->add(m_icon, m_tip);
}

frmSysTray::~frmSysTray()
{
    m_backend->notify = nullptr;
    m_backend->remove();
}

void frmSysTray::ShowBalloonTip(const QString &message, const QString &title, int iconKind,
                                int timeoutMs)
{
    m_backend->showBalloon(cutTrayText(message, SysTrayLimits::BalloonMessageChars),
                           cutTrayText(title, SysTrayLimits::BalloonTitleChars), iconKind,
                           timeoutMs);
}

void frmSysTray::setToolTip(const QString &text)
{
    m_tip = cutTrayText(text, SysTrayLimits::TipChars);
    m_backend->setTip(m_tip);
}

void frmSysTray::setIconHandle(const QIcon &icon)
{
    // Equal cache keys mean the same icon, so the backend is not called again.
    if (icon.cacheKey() == m_icon.cacheKey())
        return;
    m_icon = icon;
    m_backend->setIcon(m_icon);
}

QAction *frmSysTray::newItem()
{
    auto *item = new QAction(m_menu.get());
    item->setObjectName(QStringLiteral("mnuSysTray"));
    // The index is looked up at click time, so it stays right after removals shift captions
    // between actions.
    connect(item, &QAction::triggered, this, [this, item] { itemTriggered(item); });
    m_menu->addAction(item);
    return item;
}

void frmSysTray::setCaption(QAction *item, const QString &caption)
{
    item->setText(caption);
    // Any other caption clears the separator flag, so a reused action loses it.
    item->setSeparator(caption == QLatin1String("-"));
}

int frmSysTray::AddMenuItem(const QString &caption, const QString &key, bool isDefault)
{
    int index;
    // Example: the first call fills element 0 and returns 0, and the second appends and returns 1.
    // After RemoveMenuItem(0) the flag stays set, so element 0 stays visible without a caption and
    // later calls keep appending.
    if (!m_firstItemAdded) {
        m_firstItemAdded = true;
        index = 0;
    } else {
        index = int(m_items.size());
        m_items.append(newItem());
    }
    QAction *item = m_items.at(index);
    item->setVisible(true);
    item->setData(key);
    setCaption(item, caption);
    if (isDefault)
        m_defaultIndex = index;
    return index;
}

bool frmSysTray::IsValidMenuIndex(int index) const
{
    return index >= 0 && index < int(m_items.size());
}

void frmSysTray::EnableMenuItem(int index, bool enabled)
{
    if (IsValidMenuIndex(index))
        m_items.at(index)->setEnabled(enabled);
}

void frmSysTray::RemoveMenuItem(int index)
{
    if (!IsValidMenuIndex(index))
        return;
    if (index == 0) {
        // Element 0 cannot go: it only loses its caption.
        setCaption(m_items.at(0), QString());
        return;
    }
    const int last = int(m_items.size()) - 1;
    // Example with items 0 to 3, removing 1: the caption and key of 2 move to 1 and those of 3
    // move to 2, then action 3 is deleted. Enabled states and the default index stay put.
    for (int p = index + 1; p <= last; ++p) {
        setCaption(m_items.at(p - 1), m_items.at(p)->text());
        m_items.at(p - 1)->setData(m_items.at(p)->data());
    }
    QAction *gone = m_items.takeLast();
    m_menu->removeAction(gone);
    delete gone;
}

void frmSysTray::setDefaultMenuIndex(int index)
{
    m_defaultIndex = IsValidMenuIndex(index) ? index : 0;
}

void frmSysTray::ShowMenu()
{
    // The default index can point past the items after a removal: no bold item then.
    QAction *defaultItem = IsValidMenuIndex(m_defaultIndex) ? m_items.at(m_defaultIndex) : nullptr;
    // Every item is reset, so an earlier default loses its bold.
    for (QAction *item : std::as_const(m_items)) {
        QFont font = item->font();
        font.setBold(item == defaultItem);
        item->setFont(font);
    }
    m_menu->setDefaultAction(defaultItem);
    m_menu->popup(QCursor::pos());
    m_menu->activateWindow();
}

void frmSysTray::itemTriggered(QAction *item)
{
    const int index = int(m_items.indexOf(item));
    if (index >= 0)
        emit MenuClick(index, item->data().toString());
}

void frmSysTray::HandleNotification(int code)
{
    // Codes that map to no event give None and raise nothing.
    const SysTrayEvent event = sysTrayEventForCode(code);
    switch (event.kind) {
    case SysTrayEvent::MouseDown: emit SysTrayMouseDown(event.button); break;
    case SysTrayEvent::MouseUp: emit SysTrayMouseUp(event.button); break;
    case SysTrayEvent::MouseMove: emit SysTrayMouseMove(); break;
    case SysTrayEvent::DoubleClick: emit SysTrayDoubleClick(event.button); break;
    case SysTrayEvent::BalloonShow: emit BalloonShow(); break;
    case SysTrayEvent::BalloonHide: emit BalloonHide(); break;
    case SysTrayEvent::BalloonTimeOut: emit BalloonTimeOut(); break;
    case SysTrayEvent::BalloonClicked: emit BalloonClicked(); break;
    case SysTrayEvent::None: break;
    }
}

// Out-of-range indices give an empty string or false instead of touching the list.
QString frmSysTray::menuItemCaption(int index) const
{
    return IsValidMenuIndex(index) ? m_items.at(index)->text() : QString();
}

QString frmSysTray::menuItemKey(int index) const
{
    return IsValidMenuIndex(index) ? m_items.at(index)->data().toString() : QString();
}

bool frmSysTray::menuItemEnabled(int index) const
{
    return IsValidMenuIndex(index) && m_items.at(index)->isEnabled();
}

bool frmSysTray::menuItemVisible(int index) const
{
    return IsValidMenuIndex(index) && m_items.at(index)->isVisible();
}
