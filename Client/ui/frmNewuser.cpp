/*
 * Shows a small tool window that announces a joining user: a picture with a bold line of text on
 * it. At most one window is held in s_newUser. showWindow makes it on demand, and two things close
 * it: the single-shot timer started in the constructor, after LifetimeMs, or a left click on the
 * picture. Closing deletes the window, and closeEvent clears s_newUser so the next call builds a
 * fresh one.
 */
#include "frmNewuser.h"

#include <QCloseEvent>
#include <QFont>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>

#include "ClientArt.h"
#include "PopupGeometry.h"

using PopupGeometry::twips;
using PopupGeometry::twipsRect;

// A QPointer, so it also turns null by itself once the window is deleted.
static QPointer<frmNewuser> s_newUser;

frmNewuser *frmNewuser::instance()
{
    return s_newUser.data();
}

frmNewuser *frmNewuser::showWindow()
{
    // An existing window is only shown and raised; its timer keeps running from when it was built.
    if (!s_newUser)
        s_newUser = new frmNewuser;
    s_newUser->show();
    s_newUser->raise();
    return s_newUser.data();
}

frmNewuser::frmNewuser()
    : QWidget(nullptr, Qt::Tool)
{
    setObjectName(QStringLiteral("frmNewuser"));
    // Closing deletes the window, which is how both the timer and a click end it.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("- New User  !"));
    setWindowIcon(ClientArt::programIcon());
    move(twips(8625), twips(6405));
    setFixedSize(twips(2985), twips(2010));

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(twipsRect(0, -240, 3000, 2250));
    Image1->setPixmap(ClientArt::newUserBackground());
    Image1->setScaledContents(true);
    Image1->installEventFilter(this);

    lblNewuser = new QLabel(this);
    lblNewuser->setObjectName(QStringLiteral("lblNewuser"));
    lblNewuser->setGeometry(twipsRect(120, 840, 3855, 375));
    lblNewuser->setTextFormat(Qt::PlainText);
    QFont font;
    font.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("Helvetica"), QStringLiteral("DejaVu Sans")});
    font.setPointSizeF(9.75);
    font.setBold(true);
    lblNewuser->setFont(font);
    lblNewuser->setText(QStringLiteral("New has just join the chat"));
    // The text lies on the picture: a click on it is a click on the picture.
    lblNewuser->setAttribute(Qt::WA_TransparentForMouseEvents);

    Timer = new QTimer(this);
    Timer->setObjectName(QStringLiteral("Timer"));
    // Started once here and never restarted, so the lifetime counts from construction.
    Timer->setSingleShot(true);
    connect(Timer, &QTimer::timeout, this, &QWidget::close);
    Timer->start(LifetimeMs);
}

frmNewuser::~frmNewuser() = default;

void frmNewuser::setText(const QString &text)
{
    lblNewuser->setText(text);
}

QString frmNewuser::text() const
{
    return lblNewuser->text();
}

bool frmNewuser::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Image1 && event->type() == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // A release outside the picture, after dragging off it, does not close the window.
        if (mouse->button() == Qt::LeftButton && Image1->rect().contains(mouse->position().toPoint())) {
            close();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void frmNewuser::closeEvent(QCloseEvent *event)
{
    // From here on the next show makes a new window, even before this one is gone.
    if (s_newUser == this)
        s_newUser = nullptr;
    // Stops the timer so it cannot fire a second close while deletion is pending.
    Timer->stop();
    event->accept();
}
