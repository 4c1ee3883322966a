/*
 * Exercises TranscriptView and Transcript together in a shown window. Each slot writes lines
 * through Transcript, calls paintPendingLines, and then inspects the QTextDocument's blocks,
 * character formats and image resources, sometimes grabbing viewport pixels as well. init builds a
 * fresh view and sends link opening into m_opened. It fixes the clock and user name so timestamps
 * and the banner are predictable, and writes the page head before resetting the transcript.
 * cleanup destroys the transcript before the view it was built on and clears the program folder
 * again.
 */
#include "Settings.h"
#include "Transcript.h"
#include "TranscriptView.h"

#include <QDir>
#include <QFile>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextImageFormat>
#include <QtTest>

#include <memory>

namespace {

// Scans blocks from the start of the document and returns the first whose text contains the
// substring. It returns an invalid QTextBlock when nothing matches, so callers either check
// isValid or compare its text.
QTextBlock blockContaining(QTextDocument *doc, const QString &text)
{
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        if (b.text().contains(text))
            return b;
    return QTextBlock();
}

// find selects the first match, and the cursor's charFormat is taken from that selection. An
// absent text gives a default format, so a later property check fails on its value instead of
// crashing.
QTextCharFormat formatAt(QTextDocument *doc, const QString &text)
{
    const QTextCursor found = doc->find(text);
    return found.isNull() ? QTextCharFormat() : found.charFormat();
}

// Visits every pixel and counts those the predicate accepts. Callers pass colour ranges rather
// than exact colours, so antialiased edges still count.
int countPixels(const QImage &image, const std::function<bool(QColor)> &match)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (match(image.pixelColor(x, y)))
                ++n;
    return n;
}

} // namespace

class tst_TranscriptView : public QObject
{
    Q_OBJECT

private:
    // Declared before m_transcript, so cleanup resets the two explicitly in the opposite order
    // rather than relying on member destruction order.
    std::unique_ptr<TranscriptView> m_view;
    std::unique_ptr<Transcript> m_transcript;
    // URLs the view asked to open, recorded in place of actually opening them.
    QList<QUrl> m_opened;
    QString m_folder;

private slots:
    void init()
    {
        m_folder = qEnvironmentVariable("TALVORA_SOURCE_DIR") + "/assets"; // smile/ lies there
        // The program folder is set before the view and transcript exist, so smiley paths written
        // in this test resolve under it.
        setProgramFolder(m_folder);
        m_opened.clear();
        m_view = std::make_unique<TranscriptView>();
        // The opener only records, so tests can assert which links would open and no external
        // program is started.
        m_view->setLinkOpener([this](const QUrl &url) { m_opened << url; });
        m_view->resize(520, 320);
        m_view->show();
        // Later viewport grabs need an exposed window; if it never appears, init fails and the
        // slot is skipped.
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
        m_transcript = std::make_unique<Transcript>(m_view.get());
        // A fixed clock makes every chat line start with "[14:05:09]", which the expected texts
        // rely on.
        m_transcript->setClock([] { return QStringLiteral("14:05:09"); });
        m_transcript->setUserName([] { return QStringLiteral("alice"); });
        // resetLeavesOnlyTheBanner shows that a reset leaves only the welcome banner, so every
        // slot starts from that one line.
        m_transcript->WritePageHead();
        m_transcript->ResetTranscript();
    }
    void cleanup()
    {
        // The transcript was constructed on a pointer to the view, so it goes first. The empty
        // program folder keeps one test's folder from leaking into the next.
        m_transcript.reset();
        m_view.reset();
        setProgramFolder(QString());
    }

    void settings()
    {
        // Link opening stays off so clicks reach anchorClicked instead of navigating. Undo is off
        // on both widget and document, and the style sheet carries the four classes without HTML
        // comment markers.
        QCOMPARE(m_view->objectName(), QString("txtHistory"));
        QVERIFY(!m_view->openLinks());
        QVERIFY(!m_view->isUndoRedoEnabled());
        QVERIFY(!m_view->document()->isUndoRedoEnabled());
        const QString css = m_view->document()->defaultStyleSheet();
        QVERIFY(css.contains(".style1") && css.contains(".message") && css.contains(".system") && css.contains(".pm"));
        QVERIFY(!css.contains("<!--"));
    }

    void showsTheClassesLooks()
    {
        // The [B] tags must come out as a bold run between normal-weight text, which is checked
        // below.
        m_transcript->AddChat("bob", "plain [B]strong[/B] end");
        m_transcript->AddChatPM("eve", "a private word");
        m_transcript->WriteHtml("<table cellspacing='0' cellpadding='0'><tr><td class='system' >[14:05:09] Server: red notice</td></tr></table>");
        m_transcript->WriteHtml("<div align='center'><span class='style1'>Welcome to Lobby Server</span></div><hr>");
        m_transcript->ScrollToEnd();
        // Called before inspecting the document so every line written above is in it and laid out
        // for the pixel grab.
        m_view->paintPendingLines();
        QTextDocument *doc = m_view->document();

        // A banner written after other lines is centred as well.
        const QTextBlock server = blockContaining(doc, "Welcome to Lobby Server");
        QVERIFY(server.isValid());
        // Masking with AlignHorizontal_Mask drops vertical flags, so only the horizontal alignment
        // is compared.
        QCOMPARE(server.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
        // The system line written before the banner stays left-aligned, so centring does not
        // spread to neighbouring blocks.
        QCOMPARE(blockContaining(doc, "red notice").blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);

        // The welcome banner: centred, 16 px, bold, with a rule under it.
        const QTextBlock banner = blockContaining(doc, "Welcome to Talvora alice");
        QVERIFY(banner.isValid());
        QCOMPARE(banner.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
        const QTextCharFormat bannerFormat = formatAt(doc, "Welcome");
        QCOMPARE(bannerFormat.intProperty(QTextFormat::FontPixelSize), 16);
        QCOMPARE(bannerFormat.fontWeight(), int(QFont::Bold));
        // The rule is looked for on the block after the banner, where the hr ends up.
        QVERIFY(banner.next().blockFormat().hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth));

        const QTextCharFormat chat = formatAt(doc, "plain");
        QCOMPARE(chat.intProperty(QTextFormat::FontPixelSize), 12);
        // A 12 px serif family is the chat look. "strong" is bold, and "end" after the closing tag
        // is normal again.
        QVERIFY(chat.fontFamilies().toStringList().contains("serif"));
        QCOMPARE(chat.fontWeight(), int(QFont::Normal));
        QCOMPARE(formatAt(doc, "strong").fontWeight(), int(QFont::Bold));
        QCOMPARE(formatAt(doc, "end").fontWeight(), int(QFont::Normal));

        const QTextCharFormat pm = formatAt(doc, "private word");
        QCOMPARE(pm.foreground().color(), QColor(0, 128, 0));
        QCOMPARE(pm.intProperty(QTextFormat::FontPixelSize), 12);

        const QTextCharFormat system = formatAt(doc, "red notice");
        QCOMPARE(system.foreground().color(), QColor(255, 0, 0));
        QCOMPARE(system.intProperty(QTextFormat::FontPixelSize), 12);

        // One block per line: nothing but the text of each line.
        QVERIFY(blockContaining(doc, "[14:05:09] bob: plain strong end").text() == "[14:05:09] bob: plain strong end");

        // And on the screen: red and green text.
        const QImage shot = m_view->viewport()->grab().toImage();
        // More than 10 strongly red pixels come from the system line. The second count looks for
        // the green private line.
        QVERIFY(countPixels(shot, [](QColor c) { return c.red() > 180 && c.green() < 80 && c.blue() < 80; }) > 10);
        QVERIFY(countPixels(shot, [](QColor c) { return c.green() > 90 && c.red() < 60 && c.blue() < 60; }) > 10);
    }

    void rendersSmileyPictures()
    {
        const QImage before = m_view->viewport()->grab().toImage();
        auto yellow = [](QColor c) { return c.red() > 230 && c.green() > 170 && c.green() < 235 && c.blue() < 120; };
        // The baseline must hold no smiley-yellow pixels, so yellow found later can only come from
        // the pictures.
        QCOMPARE(countPixels(before, yellow), 0);

        // ":)" and ":D" must become smile.gif and biggrin.gif in that order. The second sits
        // inside [B] and must keep the bold weight.
        m_transcript->AddChat("bob", "look :) and [B]:D[/B]");
        m_view->paintPendingLines();
        QTextDocument *doc = m_view->document();

        QStringList pictures;
        const QTextBlock line = blockContaining(doc, "look");
        // Image fragments carry an image format whose name is the full file path under the program
        // folder.
        for (auto it = line.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            if (f.isImageFormat()) {
                pictures << f.toImageFormat().name();
                if (pictures.size() == 2)
                    QCOMPARE(f.fontWeight(), int(QFont::Bold)); // stays inside the bold text
            }
        }
        QCOMPARE(pictures, (QStringList{m_folder + "/smile/smile.gif", m_folder + "/smile/biggrin.gif"}));
        // A valid resource for that name as a URL shows the document actually loaded the picture,
        // not just a reference.
        const QVariant picture = doc->resource(QTextDocument::ImageResource, QUrl(pictures.first()));
        QVERIFY(picture.isValid());

        const QImage after = m_view->viewport()->grab().toImage();
        QVERIFY(countPixels(after, yellow) > 20);

        // Pictures are plain inline images: no frames that later inserts would walk.
        QVERIFY(doc->rootFrame()->childFrames().isEmpty());
    }

    void picturesFromAnOddlyNamedFolder()
    {
        // A program folder whose name holds an apostrophe, an ampersand and a
        // blank still finds its pictures.
        QTemporaryDir dir;
        // The expected image name further down is this raw path, so the view must use the folder
        // name without escaping it.
        const QString folder = dir.path() + "/o'neil & co";
        QVERIFY(QDir().mkpath(folder + "/smile"));
        QVERIFY(QFile::copy(m_folder + "/smile/smile.gif", folder + "/smile/smile.gif"));
        // Switching the folder after init affects only lines written from now on.
        setProgramFolder(folder);
        m_transcript->AddChat("bob", "odd :)");
        m_view->paintPendingLines();

        QTextDocument *doc = m_view->document();
        QString name;
        const QTextBlock line = blockContaining(doc, "odd");
        for (auto it = line.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat())
                name = it.fragment().charFormat().toImageFormat().name();
        QCOMPARE(name, folder + "/smile/smile.gif");
        const QVariant picture = doc->resource(QTextDocument::ImageResource, QUrl(name));
        QVERIFY(picture.isValid());
        // The resource may hold a QImage or raw bytes, so bytes are decoded as a fallback. A 20 by
        // 20 result confirms the copied file was read.
        QImage image = picture.value<QImage>();
        if (image.isNull())
            image.loadFromData(picture.toByteArray());
        QCOMPARE(image.size(), QSize(20, 20));
    }

    void clickingALinkKeepsTheTranscript()
    {
        // The form is [URL]href[/URL]text[URL/]: the href sits between the first tag pair and the
        // visible text runs up to [URL/].
        m_transcript->AddChat("bob", "see [URL]http://example.org/page[/URL]the example page[URL/] :)");
        m_transcript->AddChat("carol", "a later line");
        m_view->paintPendingLines();
        QTextDocument *doc = m_view->document();
        // Snapshots of text, source and block count let the checks after the click prove the click
        // changed none of them.
        const QString textBefore = doc->toPlainText();
        const QString sourceBefore = m_transcript->source();
        const int blocksBefore = doc->blockCount();

        QTextCursor link = doc->find("example page");
        QVERIFY(!link.isNull());
        QVERIFY(link.charFormat().isAnchor());
        QCOMPARE(link.charFormat().anchorHref(), QString("http://example.org/page"));
        // Moving three characters into the link text puts the click point inside the anchor rather
        // than on its edge.
        link.setPosition(link.selectionStart() + 3);
        const QPoint at = m_view->cursorRect(link).center();
        QTest::mouseClick(m_view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        // Lets the click's anchor handling run before the assertions.
        QCoreApplication::processEvents();

        QCOMPARE(m_opened, (QList<QUrl>{QUrl("http://example.org/page")}));
        QCOMPARE(doc->toPlainText(), textBefore);
        QCOMPARE(doc->blockCount(), blocksBefore);
        QCOMPARE(m_transcript->source(), sourceBefore);
        QVERIFY(m_view->source().isEmpty()); // the view never navigated
    }

    // http, https, ftp and mailto open, and scheme case does not matter. javascript, file, data, a
    // custom scheme and text without a scheme do not.
    void opensOnlyWebAndMailLinks_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("opened");
        QTest::newRow("http") << "http://example.org" << true;
        QTest::newRow("https") << "https://example.org/a?b=c" << true;
        QTest::newRow("ftp") << "ftp://files.example.org/x" << true;
        QTest::newRow("mailto") << "mailto:someone@example.org" << true;
        QTest::newRow("upper-case scheme") << "HTTP://example.org" << true;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("no scheme") << "www.example.org" << false;
        QTest::newRow("data") << "data:text/html,hi" << false;
        QTest::newRow("custom") << "smb://host/share" << false;
    }
    void opensOnlyWebAndMailLinks()
    {
        QFETCH(QString, address);
        QFETCH(bool, opened);
        // Emitting anchorClicked directly tests the scheme filter without locating and clicking a
        // link.
        emit m_view->anchorClicked(QUrl(address));
        QCOMPARE(m_opened.size(), opened ? 1 : 0);
    }

    void brokenLinksStayOnTheirLine()
    {
        // One well-formed link, one [URL] that is never closed and carries a smiley, then a plain
        // line that must stay separate and unlinked.
        m_transcript->AddChat("bob", "[URL]http://lol.example/[/URL]first[URL/] after one");
        m_transcript->AddChat("bob", "[URL]http://x.org/ :) never closed");
        m_transcript->AddChat("bob", "next line");
        m_view->paintPendingLines();
        QTextDocument *doc = m_view->document();
        QVERIFY(blockContaining(doc, "after one").isValid());
        QVERIFY(blockContaining(doc, "next line").isValid());
        // No child frames means the broken markup did not open nested structures in the document.
        QVERIFY(doc->rootFrame()->childFrames().isEmpty());
        // The line after an unclosed link is not part of any link.
        QVERIFY(!formatAt(doc, "next line").isAnchor());
    }

    void resetLeavesOnlyTheBanner()
    {
        // Twenty lines, each with a picture, so the reset has both text and images to remove.
        for (int i = 0; i < 20; ++i)
            m_transcript->AddChat("bob", QString("line %1 :)").arg(i));
        m_transcript->ResetTranscript();
        m_view->paintPendingLines();
        QCOMPARE(m_view->document()->toPlainText().trimmed(), QString("Welcome to Talvora alice"));
        // The trimmed text equals the banner alone, and at most three blocks leaves room for
        // little beyond it.
        QVERIFY(m_view->document()->blockCount() <= 3);
        // The styles still apply after the reset, and nothing else changed.
        m_transcript->AddChatPM("eve", "green again");
        // A private line written after the reset is still green, so the reset kept the style
        // sheet.
        QCOMPARE(formatAt(m_view->document(), "green again").foreground().color(), QColor(0, 128, 0));
        QVERIFY(!m_view->document()->isUndoRedoEnabled());
        QVERIFY(!m_view->openLinks());
    }

    void staysAtTheEnd()
    {
        QScrollBar *bar = m_view->verticalScrollBar();
        // Three hundred lines overflow the 320 px view. Processing events every 50 lines lets some
        // painting happen during the burst, as with live traffic.
        for (int i = 0; i < 300; ++i) {
            m_transcript->AddChat("bob", QString("line %1").arg(i));
            if (i % 50 == 0)
                QCoreApplication::processEvents();
        }
        m_view->paintPendingLines();
        // A positive maximum proves the content scrolls, so value equal to maximum really means
        // the view sits at the end.
        QVERIFY(bar->maximum() > 0);
        QCOMPARE(bar->value(), bar->maximum());
        // Painting a burst happens soon without being asked.
        m_transcript->AddChat("bob", "last");
        // Waits until updates are enabled again after a single new line with no explicit paint
        // call, then checks the view is still at the end.
        QTRY_VERIFY(m_view->updatesEnabled());
        QCOMPARE(bar->value(), bar->maximum());
    }
};

QTEST_MAIN(tst_TranscriptView)
#include "tst_transcriptview.moc"
