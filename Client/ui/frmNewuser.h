#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QTimer;

// The small window that announces a user who joined the room. It exists at
// most once, closes itself 3 seconds after it was created (showing it again
// replaces the text but keeps that time), and closes at once when its
// picture is clicked.
class frmNewuser : public QWidget
{
    Q_OBJECT
public:
    static constexpr int LifetimeMs = 3000;

    // The window that is up, or null.
    static frmNewuser *instance();
    // Creates the window when it does not exist, then shows it (not modal).
    static frmNewuser *showWindow();

    // lblNewuser, shown as plain text.
    void setText(const QString &text);
    QString text() const;

    ~frmNewuser() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    frmNewuser();

    QLabel *Image1;
    QLabel *lblNewuser;
    QTimer *Timer;
};
