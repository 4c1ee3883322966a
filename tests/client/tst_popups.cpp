/*
 * Qt Test cases for the two self-closing pop-up windows. Each window is reached through a static
 * showWindow(), which creates or reuses a single window, and a static instance(), which is null
 * when no window exists. Each window carries a child QTimer named "Timer". The tests check that
 * timer's single-shot interval, and check that a repeat show keeps it running rather than
 * restarting it. cleanup() deletes any instance left after each test, so every test starts with no
 * window. Closing is observed through QPointer, which turns null only once the widget is
 * destroyed, so deferred deletion is waited for rather than assumed.
 */
#include <QFont>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTimer>
#include <QtTest>

#include "frmNewuser.h"
#include "frmmessage.h"

class TestPopups : public QObject
{
    Q_OBJECT
private:
    // Finds the timer by object name among the window's descendants and returns null if none
    // matches. The template keyword is required because findChild is a member template called
    // through the dependent type Window.
    template<typename Window>
    static QTimer *timerOf(Window *w)
    {
        return w->template findChild<QTimer *>(QStringLiteral("Timer"));
    }

    // Shortens the window's remaining life (restarting its timer) and waits
    // until it is gone, destroyed included.
    template<typename Window>
    static bool expires(Window *w)
    {
        // The QPointer lets the wait detect destruction, while the raw pointer w would be left
        // dangling.
        QPointer<Window> watch(w);
        // Restarting with 10 ms replaces whatever time was left, so the window times out almost at
        // once instead of after 3 or 6 seconds.
        timerOf(w)->start(10);
        // Both parts must hold: the widget is destroyed within 5 s, and the class has cleared its
        // instance pointer.
        return QTest::qWaitFor([&] { return watch.isNull(); }, 5000)
               && Window::instance() == nullptr;
    }

private slots:
    // Runs after every test function. The casts give the initializer list one element type, since
    // the two instance() calls return different pointer types. Deleting a null pointer does
    // nothing.
    void cleanup()
    {
        for (QWidget *w : {static_cast<QWidget *>(frmNewuser::instance()),
                           static_cast<QWidget *>(frmmessage::instance())})
            delete w;
    }

    void newUserWindowAsDesigned()
    {
        // Holds only because cleanup() removed the window a previous test left behind.
        QVERIFY(!frmNewuser::instance());
        frmNewuser *w = frmNewuser::showWindow();
        QVERIFY(w);
        QCOMPARE(frmNewuser::instance(), w);
        QVERIFY(w->isVisible());
        QCOMPARE(w->windowTitle(), QStringLiteral("- New User  !"));
        QVERIFY(w->windowFlags() & Qt::Tool);
        QCOMPARE(w->size(), QSize(199, 134));
        // Equal minimum and maximum sizes mean the user cannot resize the window.
        QCOMPARE(w->minimumSize(), w->maximumSize());
        auto *image = w->findChild<QLabel *>(QStringLiteral("Image1"));
        QVERIFY(image);
        // The picture starts 16 px above the top edge, so its bottom lands at -16 + 150 = 134, the
        // window's height.
        QCOMPARE(image->geometry(), QRect(0, -16, 200, 150));
        QVERIFY(!image->pixmap().isNull());
        auto *label = w->findChild<QLabel *>(QStringLiteral("lblNewuser"));
        QVERIFY(label);
        QCOMPARE(label->geometry(), QRect(8, 56, 257, 25));
        QVERIFY(label->font().bold());
        QCOMPARE(label->font().pointSizeF(), 9.75);
        // Plain text makes a peer name that contains markup appear literally, as
        // peerTextStaysPlain relies on.
        QCOMPARE(label->textFormat(), Qt::PlainText);

        QTimer *timer = timerOf(w);
        QVERIFY(timer);
        QVERIFY(timer->isActive());
        QVERIFY(timer->isSingleShot());
        QCOMPARE(timer->interval(), 3000);
    }

    void messageWindowAsDesigned()
    {
        frmmessage *w = frmmessage::showWindow();
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QStringLiteral("- Message of Day"));
        QVERIFY(w->windowFlags() & Qt::Tool);
        QCOMPARE(w->size(), QSize(256, 103));
        // Both heading labels share one object name. findChildren gives no fixed order, so the
        // texts are sorted before they are compared.
        const QList<QLabel *> headings = w->findChildren<QLabel *>(QStringLiteral("Label1"));
        QCOMPARE(headings.size(), 2);
        QStringList texts;
        for (QLabel *l : headings) {
            texts << l->text();
            QCOMPARE(l->font().pointSizeF(), 14.25);
        }
        texts.sort();
        QCOMPARE(texts, (QStringList{QStringLiteral("Message"), QStringLiteral("of Day!!!")}));
        QCOMPARE(w->findChild<QLabel *>(QStringLiteral("Label2"))->text(), QStringLiteral("Talvora"));
        auto *box = w->findChild<QPlainTextEdit *>(QStringLiteral("txtmessage"));
        QVERIFY(box);
        QCOMPARE(box->geometry(), QRect(0, 64, 257, 41));
        // The frame must cover exactly the same rectangle as the text box.
        QCOMPARE(w->findChild<QFrame *>(QStringLiteral("Shape2"))->geometry(), box->geometry());
        QVERIFY(!w->findChild<QLabel *>(QStringLiteral("Image1"))->pixmap().isNull());
        QTimer *timer = timerOf(w);
        QVERIFY(timer->isActive());
        QVERIFY(timer->isSingleShot());
        QCOMPARE(timer->interval(), 6000);
    }

    // Markup and a newline must come back from text() unchanged, and the newline must also reach
    // the visible text box.
    void peerTextStaysPlain()
    {
        frmNewuser *user = frmNewuser::showWindow();
        const QString name = QStringLiteral("<b>Ann</b> has join the chat!!!");
        user->setText(name);
        QCOMPARE(user->text(), name);
        frmmessage *motd = frmmessage::showWindow();
        const QString text = QStringLiteral("<i>hello</i>\nsecond line");
        motd->setText(text);
        QCOMPARE(motd->text(), text);
        QCOMPARE(motd->findChild<QPlainTextEdit *>(QStringLiteral("txtmessage"))->toPlainText(), text);
    }

    void secondShowReplacesTextWithoutRestartingTheTimer()
    {
        frmNewuser *first = frmNewuser::showWindow();
        first->setText(QStringLiteral("Ann has join the chat!!!"));
        QTimer *timer = timerOf(first);
        // Measured now so the later check can prove the countdown went on; for example 3000 drops
        // to about 2850 after 150 ms, and the check demands at most 2900, leaving 50 ms for timer
        // granularity.
        const int before = timer->remainingTime();
        QTest::qWait(150);
        frmNewuser *second = frmNewuser::showWindow();
        second->setText(QStringLiteral("Bob has join the chat!!!"));
        // A second show must hand back the same window with only its text replaced.
        QCOMPARE(second, first);
        QCOMPARE(second->text(), QStringLiteral("Bob has join the chat!!!"));
        QCOMPARE(timerOf(second), timer);
        QVERIFY(timer->isActive());
        QVERIFY2(timer->remainingTime() <= before - 100,
                 qPrintable(QStringLiteral("remaining %1 ms, %2 ms at creation")
                                .arg(timer->remainingTime())
                                .arg(before)));

        frmmessage *motd = frmmessage::showWindow();
        QTimer *motdTimer = timerOf(motd);
        const int motdBefore = motdTimer->remainingTime();
        QTest::qWait(150);
        QCOMPARE(frmmessage::showWindow(), motd);
        QVERIFY(motdTimer->remainingTime() <= motdBefore - 100);
    }

    void timersCloseTheWindows()
    {
        QVERIFY(expires(frmNewuser::showWindow()));
        QVERIFY(expires(frmmessage::showWindow()));
        // The next show makes a fresh window with a fresh timer.
        frmNewuser *again = frmNewuser::showWindow();
        QVERIFY(again);
        QCOMPARE(timerOf(again)->interval(), 3000);
        // An old, partly run timer could not show more than 2800 ms left, so this value proves the
        // timer is a fresh one.
        QVERIFY(timerOf(again)->remainingTime() > 2800);
    }

    void clickOnTheNewUserPictureCloses_data()
    {
        QTest::addColumn<QPoint>("where");
        // Points are in window coordinates. (40, 68) lies inside the name label's rectangle, yet
        // the picture is expected to be the widget found there, so the label must not take the
        // click.
        QTest::newRow("bare picture") << QPoint(20, 110);
        QTest::newRow("over the name") << QPoint(40, 68);
    }
    void clickOnTheNewUserPictureCloses()
    {
        QFETCH(QPoint, where);
        QPointer<frmNewuser> w = frmNewuser::showWindow();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QWidget *target = w->childAt(where);
        QVERIFY(target);
        QCOMPARE(target->objectName(), QStringLiteral("Image1"));
        // mapFrom turns window coordinates into picture coordinates; (20, 110) becomes (20, 126)
        // because the picture sits at y = -16.
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(w, where));
        // The instance is expected to clear at the moment of the click, while destruction may be
        // deferred, hence the retrying check that follows.
        QVERIFY(frmNewuser::instance() == nullptr);
        QTRY_VERIFY(w.isNull());
    }

    void clickOnTheMessageWindowDoesNothing()
    {
        QPointer<frmmessage> w = frmmessage::showWindow();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        auto *image = w->findChild<QLabel *>(QStringLiteral("Image1"));
        QTest::mouseClick(image, Qt::LeftButton, {}, QPoint(20, 30));
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(200, 20));
        // Processing events for 20 ms gives any deferred deletion a chance to run before the
        // window is checked.
        QTest::qWait(20);
        QVERIFY(!w.isNull());
        QCOMPARE(frmmessage::instance(), w.data());
        QVERIFY(w->isVisible());
    }

    void closeBoxEndsTheWindowToo()
    {
        QPointer<frmmessage> w = frmmessage::showWindow();
        w->close();
        QVERIFY(!frmmessage::instance());
        // close() has already cleared the instance, so this show builds a second window. The old
        // window's later destruction must not reset the instance to null.
        frmmessage *fresh = frmmessage::showWindow(); // shown before the old one is gone
        QVERIFY(fresh != w.data());
        QTRY_VERIFY(w.isNull());
        QCOMPARE(frmmessage::instance(), fresh);
    }
};

// QTEST_MAIN creates a full QApplication, which the widgets need.
QTEST_MAIN(TestPopups)
#include "tst_popups.moc"
