#pragma once

#include <functional>

#include <QPointer>
#include <QString>
#include <QWidget>

#include "LiveOptions.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSoundEffect;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

// The options window: a tree on the left picks one of four pages (user,
// sound, message and interface options). It edits the live options
// (LiveOptions::current()) in place, so a change is in use at once; Apply
// writes them to Options.ini, OK applies and closes, and Cancel or the close
// box close without writing and drop the live options, which the next reader
// loads from the file again. One window at most.
class frmOptions : public QWidget
{
    Q_OBJECT
public:
    // Everything that waits on the user or reaches a device, so that tests can
    // answer in its place.
    struct Seams
    {
        // A file-open chooser; returns the chosen file, or empty on cancel.
        std::function<QString(QWidget *parent, const QString &folder, const QString &filter)> chooseSoundFile;
        // A modal information box with an OK button.
        std::function<void(QWidget *parent, const QString &title, const QString &text)> information;
        // Starts playing a WAV file and returns at once.
        std::function<void(const QString &path)> playSound;
    };

    static const QString SkinNotice;       // "New skins will be load on next startup!!"
    static const QString SoundFileFilter;  // the chooser's filter: WAV files

    // The window that is open, or null.
    static frmOptions *instance();
    // Creates the window when needed and shows it, not modal.
    static frmOptions *showWindow(QWidget *parent = nullptr);

    explicit frmOptions(QWidget *parent = nullptr);
    ~frmOptions() override;

    void setSeams(const Seams &seams);

    // The page in front: 0 general, 1 sound, 2 message, 3 interface.
    int currentPage() const;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildPages();
    void loadControls();
    void treeClicked(QTreeWidgetItem *node);
    void soundlistClicked();
    void browseClicked();  // Command1
    void playClicked();    // Command2
    void showBrowsePath(const QString &path);
    void chkSoundClicked();
    void chkLineClicked();
    void applyClicked();
    void okClicked();
    void cancelClicked();
    int selectedSoundRow() const;
    void defaultPlay(const QString &path);

    QPointer<LiveOptions> m_options;
    Seams m_seams;
    QSoundEffect *m_player = nullptr;

    QTreeWidget *Tree;
    QTabWidget *SSTab1;
    // Page 0
    QGroupBox *Frame1;
    QLineEdit *txtNickname;
    QLineEdit *txtIp;
    QLineEdit *txtServer;
    QCheckBox *ChkAU;
    // Page 1
    QGroupBox *Frame2;
    QTreeWidget *soundlist;
    QLineEdit *txtBrowse;
    QPushButton *Command1;
    QPushButton *Command2;
    QCheckBox *chkSound;
    // Page 2
    QGroupBox *Frame3;
    QGroupBox *Frame5;
    QRadioButton *UMBalloon;
    QRadioButton *UMWindows;
    QCheckBox *ChkMain;
    QGroupBox *Frame4;
    QRadioButton *modBalloon;
    QRadioButton *modWindows;
    QRadioButton *modMain;
    QCheckBox *chkLine;
    QButtonGroup *m_joinLeaveGroup;
    QButtonGroup *m_motdGroup;
    // Page 3
    QGroupBox *Frame6;
    QComboBox *styleIzbor;
    // The window's own buttons
    QPushButton *cmdOK;
    QPushButton *cmdCancel;
    QPushButton *cmdApply;
};
