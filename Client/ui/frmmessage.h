#pragma once

#include <QString>
#include <QWidget>

class QFrame;
class QLabel;
class QPlainTextEdit;
class QTimer;

// The small window that shows the server's message of the day. It exists at
// most once and closes itself 6 seconds after it was created; showing it
// again replaces the text but keeps that time.
class frmmessage : public QWidget
{
    Q_OBJECT
public:
    static constexpr int LifetimeMs = 6000;

    // The window that is up, or null.
    static frmmessage *instance();
    // Creates the window when it does not exist, then shows it (not modal).
    static frmmessage *showWindow();

    // txtmessage, plain text.
    void setText(const QString &text);
    QString text() const;

    ~frmmessage() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    frmmessage();

    QLabel *Image1;
    QLabel *Label1_0;
    QLabel *Label1_1;
    QLabel *Label2;
    QPlainTextEdit *txtmessage;
    QFrame *Shape2;
    QTimer *Timer;
};
