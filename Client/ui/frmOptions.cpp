/*
 * Builds and runs the options window: a page-picking tree beside four pages whose tabs are hidden,
 * with controls that edit the LiveOptions object in place. buildPages creates and lays out the
 * widgets, then loadControls fills them from the live options and only afterwards connects the
 * change handlers, so filling does not write back. Each edit goes straight into m_options, Apply
 * calls its Apply, and any close discards the live options. The Seams functions stand between the
 * window and file choosers, message boxes and sound, with defaults set in the constructor.
 */
#include "frmOptions.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSoundEffect>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include "ClientArt.h"
#include "Settings.h"

const QString frmOptions::SkinNotice = QStringLiteral("New skins will be load on next startup!!");
const QString frmOptions::SoundFileFilter = QStringLiteral("Audio (*.wav)");

namespace {

// Tracks the one open window; the QPointer also goes null when the window is deleted.
QPointer<frmOptions> s_options;

// Ids of the option buttons in their groups.
enum { JoinBalloon = 1, JoinWindow = 2 };
// No button in either group uses id 0, which selectInGroup treats as none.
enum { MotdBalloonId = 1, MotdWindowId = 2, MotdMainId = 3 };

// Plain text, so the caption is never read as rich text.
QLabel *plainLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// Returns the same pointer, so a widget can be created and named in one expression.
template<typename W>
W *named(W *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// Selects the button with id in group, or none at all for id 0.
void selectInGroup(QButtonGroup *group, int id)
{
    // An exclusive group refuses to uncheck its checked button, so exclusivity is off while each
    // button is set and back on afterwards; for id 0 every button ends up clear.
    group->setExclusive(false);
    for (QAbstractButton *b : group->buttons())
        b->setChecked(group->id(b) == id);
    group->setExclusive(true);
}

} // namespace

frmOptions *frmOptions::instance()
{
    return s_options.data();
}

frmOptions *frmOptions::showWindow(QWidget *parent)
{
    // parent is used only when the window is made; an open window is raised and activated as it
    // is.
    if (!s_options)
        s_options = new frmOptions(parent);
    s_options->show();
    s_options->raise();
    s_options->activateWindow();
    return s_options.data();
}

frmOptions::frmOptions(QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_options(LiveOptions::current())
{
    // Built directly rather than through showWindow, the window still registers itself when none
    // is tracked.
    if (!s_options)
        s_options = this;
    setObjectName(QStringLiteral("frmOptions"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Options"));
    setWindowIcon(ClientArt::programIcon());

    // Default seams; setSeams can replace any of them.
    m_seams.chooseSoundFile = [](QWidget *p, const QString &folder, const QString &filter) {
        return QFileDialog::getOpenFileName(p, QString(), folder, filter);
    };
    m_seams.information = [](QWidget *p, const QString &title, const QString &text) {
        QMessageBox box(QMessageBox::Information, title, text, QMessageBox::Ok, p);
        box.setTextFormat(Qt::PlainText);
        box.exec();
    };
    m_seams.playSound = [this](const QString &path) { defaultPlay(path); };

    // loadControls fills widgets that buildPages creates, so this order is required.
    buildPages();
    loadControls();
}

frmOptions::~frmOptions()
{
    // Clears the pointer only if it still names this window, not a newer one.
    if (s_options == this)
        s_options = nullptr;
}

void frmOptions::setSeams(const Seams &seams)
{
    // An empty function in seams keeps the current one, so a caller can replace just one of the
    // three.
    if (seams.chooseSoundFile)
        m_seams.chooseSoundFile = seams.chooseSoundFile;
    if (seams.information)
        m_seams.information = seams.information;
    if (seams.playSound)
        m_seams.playSound = seams.playSound;
}

int frmOptions::currentPage() const
{
    return SSTab1->currentIndex();
}

void frmOptions::buildPages()
{
    Tree = named(new QTreeWidget(this), "Tree");
    Tree->setHeaderHidden(true);
    Tree->setColumnCount(1);
    Tree->setFixedWidth(150);

    SSTab1 = named(new QTabWidget(this), "SSTab1");
    SSTab1->tabBar()->hide(); // the tree chooses the page

    // Page 0: user options
    auto *page0 = new QWidget;
    Frame1 = named(new QGroupBox(QStringLiteral("User Options"), page0), "Frame1");
    txtNickname = named(new QLineEdit(Frame1), "txtNickname");
    txtIp = named(new QLineEdit(Frame1), "txtIp");
    // Shown only: no handler writes this field back.
    txtIp->setReadOnly(true);
    txtServer = named(new QLineEdit(Frame1), "txtServer");
    ChkAU = named(new QCheckBox(QStringLiteral("Automatic LogIn to chat"), Frame1), "ChkAU");
    auto *form = new QFormLayout(Frame1);
    form->addRow(plainLabel(QStringLiteral("Nickname:"), Frame1), txtNickname);
    form->addRow(plainLabel(QStringLiteral("Ip Adress:"), Frame1), txtIp);
    form->addRow(plainLabel(QStringLiteral("Server adress:"), Frame1), txtServer);
    form->addRow(ChkAU);
    (new QVBoxLayout(page0))->addWidget(Frame1);
    // The stretch keeps the group at the top of the page.
    page0->layout()->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));

    // Page 1: audio options
    auto *page1 = new QWidget;
    Frame2 = named(new QGroupBox(QStringLiteral("Audio Options"), page1), "Frame2");
    soundlist = named(new QTreeWidget(Frame2), "soundlist");
    // Column 0 holds the sound's name, column 1 its file path.
    soundlist->setColumnCount(2);
    soundlist->setHeaderLabels({QStringLiteral("Sound Name"), QStringLiteral("Sound Directory")});
    soundlist->setRootIsDecorated(false);
    soundlist->setUniformRowHeights(true);
    soundlist->header()->resizeSection(0, 110);
    txtBrowse = named(new QLineEdit(Frame2), "txtBrowse");
    Command1 = named(new QPushButton(QStringLiteral("browse"), Frame2), "Command1");
    Command2 = named(new QPushButton(QStringLiteral("play"), Frame2), "Command2");
    chkSound = named(new QCheckBox(QStringLiteral("Audio Off/On"), Frame2), "chkSound");
    auto *audio = new QVBoxLayout(Frame2);
    audio->addWidget(soundlist);
    auto *browseRow = new QHBoxLayout;
    browseRow->addWidget(txtBrowse, 1);
    browseRow->addWidget(Command1);
    browseRow->addWidget(Command2);
    audio->addLayout(browseRow);
    audio->addWidget(chkSound);
    (new QVBoxLayout(page1))->addWidget(Frame2);

    // Page 2: message options, two independent groups of options
    auto *page2 = new QWidget;
    Frame3 = named(new QGroupBox(QStringLiteral("Message"), page2), "Frame3");
    Frame5 = named(new QGroupBox(QStringLiteral("User Join/Left"), Frame3), "Frame5");
    UMBalloon = named(new QRadioButton(QStringLiteral("Display message in Ballonn on user join/left."), Frame5),
                      "UMBalloon");
    UMWindows = named(new QRadioButton(QStringLiteral("Display message in Windows on user join/left."), Frame5),
                      "UMWindows");
    ChkMain = named(new QCheckBox(QStringLiteral("Display message in Main chat on user join/left."), Frame5),
                    "ChkMain");
    auto *joinLayout = new QVBoxLayout(Frame5);
    joinLayout->addWidget(UMBalloon);
    joinLayout->addWidget(UMWindows);
    joinLayout->addWidget(ChkMain);
    // Only the two radio buttons are grouped; ChkMain is a separate flag.
    m_joinLeaveGroup = new QButtonGroup(this);
    m_joinLeaveGroup->addButton(UMBalloon, JoinBalloon);
    m_joinLeaveGroup->addButton(UMWindows, JoinWindow);

    Frame4 = named(new QGroupBox(QStringLiteral("Message of day"), Frame3), "Frame4");
    modBalloon = named(new QRadioButton(QStringLiteral("Display message of day in balloon windows."), Frame4),
                       "modBalloon");
    modWindows = named(new QRadioButton(QStringLiteral("Display message of day in new Window."), Frame4),
                       "modWindows");
    modMain = named(new QRadioButton(QStringLiteral("Display message of day in main chat."), Frame4), "modMain");
    auto *motdLayout = new QVBoxLayout(Frame4);
    motdLayout->addWidget(modBalloon);
    motdLayout->addWidget(modWindows);
    motdLayout->addWidget(modMain);
    m_motdGroup = new QButtonGroup(this);
    m_motdGroup->addButton(modBalloon, MotdBalloonId);
    m_motdGroup->addButton(modWindows, MotdWindowId);
    m_motdGroup->addButton(modMain, MotdMainId);

    chkLine = named(new QCheckBox(QStringLiteral("Display Correcting"), Frame3), "chkLine");
    auto *messageLayout = new QVBoxLayout(Frame3);
    messageLayout->addWidget(Frame5);
    messageLayout->addWidget(Frame4);
    messageLayout->addWidget(chkLine);
    (new QVBoxLayout(page2))->addWidget(Frame3);

    // Page 3: interface
    auto *page3 = new QWidget;
    Frame6 = named(new QGroupBox(QStringLiteral("Styles"), page3), "Frame6");
    styleIzbor = named(new QComboBox(Frame6), "styleIzbor");
    // Editable, so a skin name not in the list can still be typed; NoInsert keeps typed names out
    // of the list.
    styleIzbor->setEditable(true);
    styleIzbor->setInsertPolicy(QComboBox::NoInsert);
    auto *styleLayout = new QFormLayout(Frame6);
    styleLayout->addRow(plainLabel(QStringLiteral("Skin:"), Frame6), styleIzbor);
    (new QVBoxLayout(page3))->addWidget(Frame6);
    page3->layout()->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));

    // The order of addTab fixes the page indices 0 to 3 used by treeClicked and currentPage.
    SSTab1->addTab(page0, QStringLiteral("General Options"));
    SSTab1->addTab(page1, QStringLiteral("Sound"));
    SSTab1->addTab(page2, QStringLiteral("Message"));
    SSTab1->addTab(page3, QStringLiteral("Interface"));

    cmdOK = named(new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("OK"), this),
                  "cmdOK");
    cmdCancel = named(
        new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), QStringLiteral("Cancel"), this),
        "cmdCancel");
    cmdApply = named(
        new QPushButton(style()->standardIcon(QStyle::SP_DialogApplyButton), QStringLiteral("Apply"), this),
        "cmdApply");
    for (QPushButton *b : {cmdOK, cmdCancel, cmdApply})
        b->setAutoDefault(false);

    auto *grid = new QGridLayout(this);
    grid->addWidget(Tree, 0, 0);
    grid->addWidget(SSTab1, 0, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    buttons->addWidget(cmdApply);
    // The button row spans both columns, under the tree and the pages.
    grid->addLayout(buttons, 1, 0, 1, 2);
    setMinimumSize(560, 380);

    // Both signals are connected, so the page changes on a click and on keyboard moves through the
    // tree.
    connect(Tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *node) { treeClicked(node); });
    connect(Tree, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *node) { treeClicked(node); });
    connect(soundlist, &QTreeWidget::itemClicked, this, [this] { soundlistClicked(); });
    connect(Command1, &QPushButton::clicked, this, [this] { browseClicked(); });
    connect(Command2, &QPushButton::clicked, this, [this] { playClicked(); });
    connect(chkSound, &QCheckBox::clicked, this, [this] { chkSoundClicked(); });
    connect(chkLine, &QCheckBox::clicked, this, [this] { chkLineClicked(); });
    connect(cmdApply, &QPushButton::clicked, this, [this] { applyClicked(); });
    connect(cmdOK, &QPushButton::clicked, this, [this] { okClicked(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cancelClicked(); });
}

void frmOptions::loadControls()
{
    LiveOptions *o = m_options.data();

    styleIzbor->addItems(LiveOptions::skinNames());
    // Sound rows are numbered from 1, as LiveOptions numbers them; row r is top-level item r - 1.
    for (int row = 1; row <= LiveOptions::SoundRowCount; ++row) {
        auto *item = new QTreeWidgetItem(soundlist);
        item->setText(0, LiveOptions::soundRowText(row));
        item->setText(1, o->soundPath(row));
    }
    // With the index at -1, the edit text shows the stored skin even when it is not in the list.
    styleIzbor->setCurrentIndex(-1);
    styleIzbor->setEditText(o->skin());

    // With None, no button in the group is checked.
    switch (o->joinLeaveChoice()) {
    case LiveOptions::JoinLeaveChoice::Balloon: selectInGroup(m_joinLeaveGroup, JoinBalloon); break;
    case LiveOptions::JoinLeaveChoice::Window: selectInGroup(m_joinLeaveGroup, JoinWindow); break;
    case LiveOptions::JoinLeaveChoice::None: selectInGroup(m_joinLeaveGroup, 0); break;
    }
    switch (o->motdChoice()) {
    case LiveOptions::MotdChoice::Main: selectInGroup(m_motdGroup, MotdMainId); break;
    case LiveOptions::MotdChoice::Window: selectInGroup(m_motdGroup, MotdWindowId); break;
    case LiveOptions::MotdChoice::Balloon: selectInGroup(m_motdGroup, MotdBalloonId); break;
    case LiveOptions::MotdChoice::None: selectInGroup(m_motdGroup, 0); break;
    }
    // The flags are stored as integers; only 1 counts as ticked.
    ChkMain->setChecked(o->mainChatNotice() == 1);
    txtNickname->setText(o->userName());
    txtIp->setText(o->localAddress());
    txtServer->setText(o->serverAddress());
    ChkAU->setChecked(o->autoConnect() == 1);

    auto *root = new QTreeWidgetItem(Tree, {QStringLiteral("Options")});
    // The UserRole tags are stored, but treeClicked goes by the caption.
    root->setData(0, Qt::UserRole, QStringLiteral("Root"));
    const char *children[] = {"General Options", "Sound", "Message", "Interface"};
    for (int i = 0; i < 4; ++i) {
        auto *child = new QTreeWidgetItem(root, {QString::fromLatin1(children[i])});
        child->setData(0, Qt::UserRole, QStringLiteral("child%1").arg(i));
    }
    root->setExpanded(true);

    // The two flags as they stand: a ticked box shows "Enabled", a clear one
    // keeps its own caption.
    chkLine->setChecked(o->correctionChoice());
    chkSound->setChecked(o->soundChoice());
    // When sound is off, the caption stays as built until the box is clicked.
    if (o->soundChoice())
        chkSound->setText(QStringLiteral("Enabled"));

    // Start on the general page, its node selected, and the first sound row
    // selected with its path in the path box.
    Tree->setCurrentItem(root->child(0));
    // setCurrentItem already reaches page 0 through currentItemChanged; this sets it explicitly as
    // well.
    SSTab1->setCurrentIndex(0);
    soundlist->setCurrentItem(soundlist->topLevelItem(0));
    // Row 1's path, matching the row just selected.
    showBrowsePath(o->soundPath(1));

    // From here on every change goes into the live options at once.
    connect(txtNickname, &QLineEdit::textChanged, this, [this](const QString &t) {
        // m_options is null after a close, or once the live options object is gone, and then edits
        // are dropped.
        if (m_options)
            m_options->setUserName(t);
    });
    connect(txtServer, &QLineEdit::textChanged, this, [this](const QString &t) {
        if (m_options)
            m_options->setServerAddress(t);
    });
    connect(ChkAU, &QCheckBox::toggled, this, [this](bool on) {
        if (m_options)
            m_options->setAutoConnect(on ? 1 : 0);
    });
    connect(ChkMain, &QCheckBox::toggled, this, [this](bool on) {
        if (m_options)
            m_options->setMainChatNotice(on ? 1 : 0);
    });
    // idToggled fires for the button turned off as well, and only the one turned on is written.
    // Any id but JoinWindow stores Balloon, so None cannot be chosen from here.
    connect(m_joinLeaveGroup, &QButtonGroup::idToggled, this, [this](int id, bool on) {
        if (!on || !m_options)
            return;
        m_options->setJoinLeaveChoice(id == JoinWindow ? LiveOptions::JoinLeaveChoice::Window
                                                       : LiveOptions::JoinLeaveChoice::Balloon);
    });
    connect(m_motdGroup, &QButtonGroup::idToggled, this, [this](int id, bool on) {
        if (!on || !m_options)
            return;
        // MotdBalloonId falls to the last branch and stores Balloon.
        m_options->setMotdChoice(id == MotdMainId     ? LiveOptions::MotdChoice::Main
                                 : id == MotdWindowId ? LiveOptions::MotdChoice::Window
                                                      : LiveOptions::MotdChoice::Balloon);
    });
    // The skin is stored by its text, whether picked from the list or typed.
    connect(styleIzbor, &QComboBox::currentTextChanged, this, [this](const QString &t) {
        if (m_options)
            m_options->setSkin(t);
    });
}

// Goes by the node's caption: the root, Options, matches no page and leaves the current one. A
// null node comes from currentItemChanged when nothing is current.
void frmOptions::treeClicked(QTreeWidgetItem *node)
{
    if (!node)
        return;
    const QString text = node->text(0);
    const char *pages[] = {"General Options", "Sound", "Message", "Interface"};
    for (int i = 0; i < 4; ++i) {
        if (text == QLatin1String(pages[i])) {
            SSTab1->setCurrentIndex(i);
            return;
        }
    }
}

int frmOptions::selectedSoundRow() const
{
    // indexOfTopLevelItem gives -1 for no current item, which becomes 0; otherwise the row is
    // 1-based, e.g. the third item, index 2, is row 3.
    const int index = soundlist->indexOfTopLevelItem(soundlist->currentItem());
    return index < 0 ? 0 : index + 1;
}

void frmOptions::soundlistClicked()
{
    const int row = selectedSoundRow();
    // Row 0 means nothing is selected, so the box keeps its text.
    if (row > 0)
        showBrowsePath(soundlist->topLevelItem(row - 1)->text(1));
}

void frmOptions::browseClicked()
{
    // The chooser opens in the program's sound folder and lists WAV files only.
    const QString file = m_seams.chooseSoundFile(this, ProgramFolder() + QStringLiteral("/sound"),
                                                 SoundFileFilter);
    // Cancelled: the row keeps its sound.
    if (file.isEmpty())
        return;
    const int row = selectedSoundRow();
    // With no row selected, the chosen path only fills the box and is stored nowhere.
    if (row > 0) {
        soundlist->topLevelItem(row - 1)->setText(1, file);
        if (m_options)
            m_options->setSoundPath(row, file);
    }
    showBrowsePath(file);
}

void frmOptions::showBrowsePath(const QString &path)
{
    txtBrowse->setText(path);
    txtBrowse->setCursorPosition(0); // show where the path starts
}

void frmOptions::playClicked()
{
    // Plays whatever the box holds, which may be edited by hand; such typed text is never stored.
    m_seams.playSound(txtBrowse->text());
}

void frmOptions::defaultPlay(const QString &path)
{
    // One player is made on first use and reused; stop comes first so a new source replaces a
    // sound still playing.
    if (!m_player)
        m_player = new QSoundEffect(this);
    m_player->stop();
    m_player->setSource(QUrl::fromLocalFile(path));
    m_player->play();
}

void frmOptions::chkSoundClicked()
{
    // clicked comes only from the user, not from setChecked in loadControls, so loading never
    // rewrites the caption or the flag.
    const bool on = chkSound->isChecked();
    chkSound->setText(on ? QStringLiteral("Enabled") : QStringLiteral("Disabled"));
    if (m_options)
        m_options->setSoundChoice(on);
}

void frmOptions::chkLineClicked()
{
    if (m_options)
        m_options->setCorrectionChoice(chkLine->isChecked());
}

void frmOptions::applyClicked()
{
    if (!m_options)
        return;
    // The callback checks self, so if the window is gone by the time it runs, no box is shown.
    QPointer<frmOptions> self(this);
    m_options->Apply([self] {
        if (self)
            self->m_seams.information(self, QStringLiteral("Information"), SkinNotice);
    });
}

void frmOptions::okClicked()
{
    // Apply comes first because the close discards the live options.
    applyClicked();
    close();
}

void frmOptions::cancelClicked()
{
    close();
}

void frmOptions::closeEvent(QCloseEvent *event)
{
    // Closing, by any way, ends these live options: the next reader loads the file.
    if (s_options == this)
        s_options = nullptr;
    // Discards only while the window still holds the live options; clearing m_options then makes
    // every handler drop later edits. WA_DeleteOnClose deletes the window after the accepted
    // close.
    if (m_options)
        LiveOptions::discard();
    m_options = nullptr;
    event->accept();
}
