/*
 * Shows a small tool window that lays a read-only plain-text message over a background picture and
 * closes itself LifetimeMs after it was constructed. A single window is tracked through a
 * QPointer, so showWindow reuses the live one and only builds a new one when none exists. Because
 * the timer starts in the constructor, showing an existing window again does not extend its life.
 * Closing deletes the widget; closeEvent first clears the tracked pointer so instance() returns
 * null while deletion is pending. All positions and sizes are given in twips and converted through
 * PopupGeometry.
 */
#include "frmmessage.h"

#include <QCloseEvent>
#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTimer>

#include "ClientArt.h"
#include "PopupGeometry.h"

using PopupGeometry::twips;
using PopupGeometry::twipsRect;

// QPointer resets itself to null when the widget is destroyed, so instance() never hands out a
// deleted window.
static QPointer<frmmessage> s_message;

frmmessage *frmmessage::instance()
{
    return s_message.data();
}

frmmessage *frmmessage::showWindow()
{
    // An existing window keeps its text and its running timer; only a missing one is constructed.
    if (!s_message)
        s_message = new frmmessage;
    s_message->show();
    s_message->raise();
    return s_message.data();
}

// A label of fixed text laid transparently over the picture.
static QLabel *makeLabel(QWidget *parent, const QString &name, const QString &text, const QRect &rect)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setGeometry(rect);
    return label;
}

frmmessage::frmmessage()
    : QWidget(nullptr, Qt::Tool)
{
    setObjectName(QStringLiteral("frmmessage"));
    // Closing deletes the widget, which is why it is tracked through a QPointer rather than a raw
    // pointer.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("- Message of Day"));
    setWindowIcon(ClientArt::programIcon());
    move(twips(8145), twips(6900));
    setFixedSize(twips(3840), twips(1545));

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    // The picture starts 240 twips above the top edge and is 2250 twips tall against a 1545-twip
    // window, so only part of it shows.
    Image1->setGeometry(twipsRect(0, -240, 3960, 2250));
    Image1->setPixmap(ClientArt::messageOfDayBackground());
    Image1->setScaledContents(true);

    // Any decorative face stands in for the heading font; the fallbacks
    // keep it legible where none is installed.
    QFont heading;
    heading.setFamilies({QStringLiteral("MotterFemD"), QStringLiteral("URW Chancery L"),
                         QStringLiteral("Z003"), QStringLiteral("DejaVu Serif")});
    heading.setStyleHint(QFont::Decorative);
    heading.setPointSizeF(14.25);
    heading.setItalic(true);
    heading.setBold(true);

    Label1_0 = makeLabel(this, QStringLiteral("Label1"), QStringLiteral("Message"),
                         twipsRect(240, 120, 1815, 375));
    // Both heading labels share the object name "Label1"; the "index" property tells them apart.
    Label1_0->setProperty("index", 0);
    Label1_0->setFont(heading);
    Label1_1 = makeLabel(this, QStringLiteral("Label1"), QStringLiteral("of Day!!!"),
                         twipsRect(1320, 480, 2175, 375));
    Label1_1->setProperty("index", 1);
    Label1_1->setFont(heading);
    Label2 = makeLabel(this, QStringLiteral("Label2"), QStringLiteral("Talvora"),
                       twipsRect(120, 720, 975, 255));

    txtmessage = new QPlainTextEdit(this);
    txtmessage->setObjectName(QStringLiteral("txtmessage"));
    txtmessage->setGeometry(twipsRect(0, 960, 3855, 615));
    txtmessage->setFrameShape(QFrame::NoFrame);
    txtmessage->setReadOnly(true);

    Shape2 = new QFrame(this);
    Shape2->setObjectName(QStringLiteral("Shape2"));
    // Copies the edit's geometry, so it must come after txtmessage is placed; mouse transparency
    // and raise() let the border draw above the edit while clicks and scrolling still reach it.
    Shape2->setGeometry(txtmessage->geometry());
    Shape2->setFrameShape(QFrame::Box);
    Shape2->setLineWidth(1);
    Shape2->setAttribute(Qt::WA_TransparentForMouseEvents);
    Shape2->raise();

    Timer = new QTimer(this);
    Timer->setObjectName(QStringLiteral("Timer"));
    Timer->setSingleShot(true);
    // A timeout goes through close(), so closeEvent runs and the window is then deleted exactly as
    // for a user close.
    connect(Timer, &QTimer::timeout, this, &QWidget::close);
    Timer->start(LifetimeMs);
}

frmmessage::~frmmessage() = default;

void frmmessage::setText(const QString &text)
{
    txtmessage->setPlainText(text);
}

QString frmmessage::text() const
{
    return txtmessage->toPlainText();
}

void frmmessage::closeEvent(QCloseEvent *event)
{
    // Clears the shared pointer only when it still refers to this window, not to a newer one.
    if (s_message == this)
        s_message = nullptr;
    // Stops the timer so a user close does not leave it able to call close() again before deferred
    // deletion.
    Timer->stop();
    event->accept();
}
