/*
 * Checks Transcript, which keeps the HTML source of a chat log, sends each piece to a
 * TranscriptSink view and plays event sounds through a SoundPlayer; fakes record both in order.
 * init gives every test a fresh transcript over the same fakes, a fixed clock, the temporary
 * folder as program folder and sounds off, so expected HTML and paths can be written out
 * literally. FormatChatText's escaping, markup and smiley conversion is checked both by table and
 * against plain sequential replacing on random text. The last tests check the shipped pictures and
 * sounds, and that EffectSoundPlayer returns at once on any input.
 */
#include "EffectSoundPlayer.h"
#include "LiveOptions.h"
#include "Settings.h"
#include "SoundPlayer.h"
#include "SoundTable.h"
#include "Transcript.h"
#include "TranscriptHtml.h"
#include "TranscriptSink.h"
#include "modMain.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Records what the transcript asks of its view, in order.
class FakeSink : public TranscriptSink
{
public:
    QStringList calls; // "append:<fragment>", "clear", "scroll"
    void appendHtml(const QString &fragment) override { calls << QStringLiteral("append:") + fragment; }
    void clearDocument() override { calls << QStringLiteral("clear"); }
    void scrollToEnd() override { calls << QStringLiteral("scroll"); }
};

// Keeps each requested path without playing anything.
class FakePlayer : public SoundPlayer
{
public:
    QStringList played;
    void play(const QString &path) override { played << path; }
};

// Every line writer wraps its line in a one-row table: Start opens it, the writer adds its own
// cell opening, and End closes the cell, row and table.
const QString Start = QStringLiteral("<table cellspacing='0' cellpadding='0'><tr>");
const QString End = QStringLiteral("</td></tr></table>");

// Expected smiley tag: the folder, then /smile/, then the picture file.
QString img(const QString &folder, const QString &file)
{
    return QStringLiteral("<img src='") + folder + QStringLiteral("/smile/") + file + QStringLiteral("' />");
}

} // namespace

class tst_Transcript : public QObject
{
    Q_OBJECT

private:
    FakeSink m_sink;
    FakePlayer m_player;
    // Reassigned in init, so each test starts with an empty source.
    Transcript m_transcript{&m_sink, &m_player};
    // Created once for the test object and used by every test as the program folder.
    QTemporaryDir m_dir;

private slots:
    // The program folder decides where smiley pictures and default sounds are looked for. The
    // fixed clock makes every stamp [14:05:09]. SoundsOn is a global, reset here because some
    // tests leave it on.
    void init()
    {
        QVERIFY(m_dir.isValid());
        setProgramFolder(m_dir.path());
        m_sink.calls.clear();
        m_player.played.clear();
        m_transcript = Transcript(&m_sink, &m_player);
        m_transcript.setClock([] { return QStringLiteral("14:05:09"); });
        SoundsOn = false;
    }
    // Clears the program folder so no later code sees this object's temporary folder.
    void cleanup() { setProgramFolder(QString()); }

    // The head goes out as 24 fragments, one append each and no scroll, and the source is their
    // concatenation. Fragment 23 (index 22) is the comment closer " -->".
    void pageHead()
    {
        m_transcript.WritePageHead();
        const QString expected = QStringLiteral(
            "<meta http-equiv='Content-Type' content='text/html; charset=windows-1250' />"
            "<base target='_blank'><style type='text/css'><!--.style1 {   font-size: 16px;"
            "   font-weight: bold;}.message {    font-size: 12px;    font-family: serif;}"
            ".system {       color: Red;     font-size: 12px;    font-family: serif;}"
            ".pm {       color: green;     font-size: 12px;    font-family: serif;} --></style>");
        QCOMPARE(m_transcript.source(), expected);
        QCOMPARE(m_sink.calls.size(), 24); // one write per fragment, no scrolling
        QCOMPARE(m_sink.calls.first(), QStringLiteral("append:") + PageHeadFragments().first());
        QCOMPARE(m_sink.calls.at(22), QStringLiteral("append: -->"));
    }

    // Text escapes <, > and ' but leaves &, while a folder name also has & turned into &amp;. Only
    // upper-case markup and exact-case smiley codes convert, and they match anywhere, even inside
    // words. An unpaired [B] stays open.
    void formatChatText_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        const QString p = QStringLiteral("/p");

        QTest::newRow("plain") << p << "hello" << "hello";
        QTest::newRow("empty") << p << "" << "";
        QTest::newRow("tag shown literally") << p << "<b>hi</b>" << "&lt;b&gt;hi&lt;/b&gt;";
        QTest::newRow("script") << p << "<script>x</script>" << "&lt;script&gt;x&lt;/script&gt;";
        QTest::newRow("apostrophe") << p << "it's" << "it&#39;s";
        QTest::newRow("bold") << p << "a [B]b[/B] c" << "a <b>b</b> c";
        QTest::newRow("italic underline rule") << p << "[I]i[/I][U]u[/U][HR]" << "<i>i</i><u>u</u><hr>";
        QTest::newRow("lower-case tokens untouched") << p << "[b]x[/b] [i] [hr] [url]" << "[b]x[/b] [i] [hr] [url]";
        QTest::newRow("lower-case codes untouched") << p << ":d :s :Yes: LOL Cry" << ":d :s :Yes: LOL Cry";
        QTest::newRow("unpaired bold") << p << "[B]rest of line" << "<b>rest of line";
        QTest::newRow("every smiley") << p
            << ":) :D :S ::/: :-( :yes: :no: :sun: lol :unsure: :idea: :brow: :crazy: !! ?? :bye: :cool: cry"
            << img(p, "smile.gif") + " " + img(p, "biggrin.gif") + " " + img(p, "confusedS.gif") + " "
               + img(p, "confused2.gif") + " " + img(p, "disgust.gif") + " " + img(p, "yes.gif") + " "
               + img(p, "no.gif") + " " + img(p, "sun.gif") + " " + img(p, "lol.gif") + " "
               + img(p, "unsure.gif") + " " + img(p, "idea.gif") + " " + img(p, "brow.gif") + " "
               + img(p, "crazy.gif") + " " + img(p, "excl.gif") + " " + img(p, "question.gif") + " "
               + img(p, "bye2.gif") + " " + img(p, "cool.gif") + " " + img(p, "cry.gif");
        QTest::newRow("cry inside a word") << p << "crying" << img(p, "cry.gif") + "ing";
        QTest::newRow("lol inside a word") << p << "lollipop" << img(p, "lol.gif") + "lipop";
        QTest::newRow(":cry:") << p << ":cry:" << ":" + img(p, "cry.gif") + ":";
        // Matching runs left to right without overlap. In "::)" the first colon starts no code, so
        // ":)" at index 1 converts; "!!!" gives one "!!" picture and a plain "!".
        QTest::newRow("colon before :)") << p << "::)" << ":" + img(p, "smile.gif");
        QTest::newRow("three exclamation marks") << p << "!!!" << img(p, "excl.gif") + "!";
        // Link parts convert as well, so a code in the address, here "lol", becomes a picture
        // inside href. An apostrophe in the address becomes &#39; so it cannot end the attribute,
        // and a blank is kept.
        QTest::newRow("smiley code in a link address") << p
            << "[URL]http://lol.example/[/URL]site[URL/] after :)"
            << "<a href='http://" + img(p, "lol.gif") + ".example/'>site</a> after " + img(p, "smile.gif");
        QTest::newRow("apostrophe in an address") << p
            << "[URL]http://x.org/it's' onclick='y[/URL]x[URL/]"
            << "<a href='http://x.org/it&#39;s&#39; onclick=&#39;y'>x</a>";
        QTest::newRow("blank in an address") << p
            << "[URL]http://x.org/a b[/URL]x[URL/]" << "<a href='http://x.org/a b'>x</a>";
        QTest::newRow("link as the link dialog writes it") << p
            << "[URL]https://example.org[/URL]https://example.org[URL/]"
            << "<a href='https://example.org'>https://example.org</a>";
        // A private-use character passes through unchanged; only the brackets around it are
        // escaped.
        QTest::newRow("stand-in characters typed") << p
            << QString("<") + QChar(0xE001) + ">" << QString("&lt;") + QChar(0xE001) + "&gt;";
        // Codes in the folder name are left as they are; only the text is converted.
        QTest::newRow("folder with codes in its name") << QStringLiteral("/opt/crystal/lol!!/[B]")
            << ":) cry"
            << img("/opt/crystal/lol!!/[B]", "smile.gif") + " " + img("/opt/crystal/lol!!/[B]", "cry.gif");
        QTest::newRow("folder with an apostrophe") << QStringLiteral("/home/o'neil & co")
            << ":)" << img("/home/o&#39;neil &amp; co", "smile.gif");
    }
    void formatChatText()
    {
        QFETCH(QString, folder);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(FormatChatText(text, folder), expected);
    }

    void formatChatTextMatchesPlainReplacing()
    {
        // With a folder name that holds no code, the conversion is exactly:
        // replace every occurrence of each row in turn over the whole text.
        auto plain = [](QString t) {
            t.replace("<", "&lt;").replace(">", "&gt;").replace("'", "&#39;");
            for (const SmileyRow &row : SmileyTable())
                t.replace(row.code, "<img src='/p" + row.tail);
            for (const MarkupRow &row : MarkupTable())
                t.replace(row.token, row.replacement);
            return t;
        };
        // Pieces are chosen to form whole codes, partial codes and escapable characters. Because
        // [URL], [/URL] and [URL/] occur alone and out of order, links must also come out as plain
        // token replacement.
        const QStringList pieces = {":", ")", "D", "S", "/", "-", "(", "y", "e", "s", "n", "o", "l",
                                    "c", "r", "!", "?", "[", "]", "B", "U", "R", "L", "I", "H", "<",
                                    ">", "'", " ", "a", ":)", "lol", "cry", "[URL]", "[/URL]", "[URL/]"};
        // The fixed seed gives the same 5000 texts on every run.
        QRandomGenerator random(1290);
        for (int n = 0; n < 5000; ++n) {
            QString text;
            // bounded(1, 16) excludes 16, so lengths run from 1 to 15 pieces.
            const int length = random.bounded(1, 16);
            for (int i = 0; i < length; ++i)
                text += pieces.at(random.bounded(pieces.size()));
            QCOMPARE(FormatChatText(text, "/p"), plain(text));
        }
    }

    // AddChat formats its text with smileys and markup in a 'message' cell. AddChatPM escapes only
    // < and > and shows codes and apostrophes as typed in a 'pm' cell. AddText writes a cell with
    // no class, a "Server:" prefix and a fixed trailing phrase. Sender names escape < and > only
    // and keep their codes.
    void lineWriters_data()
    {
        QTest::addColumn<QString>("writer");
        QTest::addColumn<QString>("sender");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // Smiley paths use the cleaned form of the program folder.
        const QString f = QDir::cleanPath(m_dir.path());

        QTest::newRow("chat") << "AddChat" << "bob" << "hi :)"
            << Start + "<td class='message'>[14:05:09] bob: hi " + img(f, "smile.gif") + End;
        QTest::newRow("chat, empty text") << "AddChat" << "bob" << ""
            << Start + "<td class='message'>[14:05:09] bob: " + End;
        QTest::newRow("chat, name with < and >") << "AddChat" << "<b>o'k" << "x"
            << Start + "<td class='message'>[14:05:09] &lt;b&gt;o'k: x" + End;
        QTest::newRow("chat, name keeps its codes") << "AddChat" << "lol[B]" << "x"
            << Start + "<td class='message'>[14:05:09] lol[B]: x" + End;
        QTest::newRow("private shown as typed") << "AddChatPM" << "eve" << "[B]hi[/B] :) it's"
            << Start + "<td class='pm'>[14:05:09] eve: [B]hi[/B] :) it's" + End;
        QTest::newRow("private with < and >") << "AddChatPM" << "<i>eve" << "a <b> c"
            << Start + "<td class='pm'>[14:05:09] &lt;i&gt;eve: a &lt;b&gt; c" + End;
        QTest::newRow("server note") << "AddText" << "" << "  ~// You must be connected to some to send text"
            << Start + "<td>[14:05:09] Server:   ~// You must be connected to some to send text has joined to Net!!!" + End;
    }
    void lineWriters()
    {
        QFETCH(QString, writer);
        QFETCH(QString, sender);
        QFETCH(QString, text);
        QFETCH(QString, expected);

        if (writer == "AddChat")
            m_transcript.AddChat(sender, text);
        else if (writer == "AddChatPM")
            m_transcript.AddChatPM(sender, text);
        else
            m_transcript.AddText(text);

        QCOMPARE(m_transcript.source(), expected);
        // Each line writer makes one append of the whole line, followed by one scroll.
        QCOMPARE(m_sink.calls, (QStringList{"append:" + expected, "scroll"}));
        QVERIFY(m_player.played.isEmpty()); // sounds are off
    }

    // Lines follow the head and each other with nothing between them, and WriteHtml appends its
    // argument unescaped.
    void linesAreAppendedBackToBack()
    {
        m_transcript.WritePageHead();
        const QString head = m_transcript.source();
        m_transcript.AddChat("a", "1");
        m_transcript.AddChatPM("b", "2");
        m_transcript.WriteHtml("<hr>");
        QCOMPARE(m_transcript.source(),
                 head + Start + "<td class='message'>[14:05:09] a: 1" + End
                     + Start + "<td class='pm'>[14:05:09] b: 2" + End + "<hr>");
    }

    // With no clock set and no player given, the stamp is the time of day. The pattern allows one
    // or two hour digits, two-digit minutes and seconds, any separator, and anything but ']' after
    // the seconds.
    void timeStampIsTheTimeOfDay()
    {
        Transcript t(&m_sink);
        t.AddChat("a", "b");
        static const QRegularExpression stamp(QStringLiteral("^<table[^>]*><tr><td class='message'>\\[(\\d{1,2}).(\\d{2}).(\\d{2})[^\\]]*\\] a: b</td>"));
        QVERIFY2(stamp.match(t.source()).hasMatch(), qPrintable(t.source()));
    }

    // The banner uses the name from setUserName with < and > escaped; an empty name leaves nothing
    // between the greeting and </span>.
    void resetLeavesHeadAndBanner_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("banner");
        QTest::newRow("name") << "alice" << "<div align='center'><span class='style1'>Welcome to Talvora alice</span></div><hr>";
        QTest::newRow("empty name") << "" << "<div align='center'><span class='style1'>Welcome to Talvora </span></div><hr>";
        QTest::newRow("name is escaped") << "<img src=x>"
            << "<div align='center'><span class='style1'>Welcome to Talvora &lt;img src=x&gt;</span></div><hr>";
    }
    // ResetTranscript clears the view, rewrites the 24 head fragments and appends the banner,
    // making 26 sink calls and no scroll. The old lines are gone from the source.
    void resetLeavesHeadAndBanner()
    {
        QFETCH(QString, name);
        QFETCH(QString, banner);
        m_transcript.setUserName([name] { return name; });
        m_transcript.WritePageHead();
        const QString head = m_transcript.source();
        m_transcript.AddChat("a", "old line");
        m_transcript.AddText("note");
        m_sink.calls.clear();

        m_transcript.ResetTranscript();
        QCOMPARE(m_transcript.source(), head + banner);
        QCOMPARE(m_sink.calls.size(), 1 + 24 + 1);
        QCOMPARE(m_sink.calls.first(), QStringLiteral("clear"));
        QCOMPARE(m_sink.calls.last(), "append:" + banner);
        QVERIFY(!m_sink.calls.contains("scroll"));

        // A second reset gives the same.
        m_transcript.ResetTranscript();
        QCOMPARE(m_transcript.source(), head + banner);
    }

    // With sounds on, AddChat plays nothing, while AddChatPM and AddText each ask for the "User
    // join" entry, whose key gives Login.wav, and PlayEventSound plays the entry named. With
    // SoundsOn off, the path callback is not asked and nothing plays.
    void sounds()
    {
        SoundsOn = true;
        QStringList asked;
        m_transcript.setSoundPaths([&asked](SoundEntry e) {
            asked << SoundEntryCaption(e);
            return QStringLiteral("/s/") + SoundEntryKey(e) + ".wav";
        });
        m_transcript.AddChat("a", "b");
        QVERIFY(m_player.played.isEmpty()); // a chat line plays nothing itself
        m_transcript.AddChatPM("a", "b");
        m_transcript.AddText("n");
        m_transcript.PlayEventSound(SoundEntry::SystemMessage);
        QCOMPARE(m_player.played, (QStringList{"/s/Login.wav", "/s/Login.wav", "/s/System.wav"}));
        QCOMPARE(asked, (QStringList{"User join", "User join", "System message"}));

        SoundsOn = false;
        m_transcript.AddText("n");
        m_transcript.PlayEventSound(SoundEntry::Message);
        QCOMPARE(m_player.played.size(), 3);
        QCOMPARE(asked.size(), 3);
    }

    // Default paths lie in the sound subfolder of the program folder, with UserJoin and UserLeft
    // sharing message.wav.
    void soundPathsFromLiveOptions()
    {
        const QString f = m_dir.path();
        QCOMPARE(DefaultSoundPath(SoundEntry::Message), f + "/sound/message.wav");
        QCOMPARE(DefaultSoundPath(SoundEntry::PrivateMessage), f + "/sound/pmprivate.wav");
        QCOMPARE(DefaultSoundPath(SoundEntry::SystemMessage), f + "/sound/system.wav");
        QCOMPARE(DefaultSoundPath(SoundEntry::UserJoin), f + "/sound/message.wav");
        QCOMPARE(DefaultSoundPath(SoundEntry::UserLeft), f + "/sound/message.wav");

        // The transcript's default: the live options, made from the file on
        // first use and changed in place by the options window.
        LiveOptions::discard();
        WriteProfileValue("Sounds", "Login", "/home/me/join sound.wav");
        SoundsOn = true;
        m_transcript.AddChatPM("a", "b");
        LiveOptions::current()->setSoundPath(int(SoundEntry::UserJoin), "no such file");
        m_transcript.AddText("n");
        QCOMPARE(m_player.played, (QStringList{"/home/me/join sound.wav", "no such file"}));
        LiveOptions::discard();
    }

    // Built with no sink and no player, the transcript still records the head, the note and the
    // reset banner. The banner has an empty name since none was set.
    void noViewNoPlayer()
    {
        // Writers keep the text even with nothing to show it or play sounds.
        Transcript bare;
        bare.setClock([] { return QStringLiteral("1"); });
        SoundsOn = true;
        bare.WritePageHead();
        bare.AddText("n");
        bare.ResetTranscript();
        QVERIFY(bare.source().endsWith("Welcome to Talvora </span></div><hr>"));
    }

    // The asset folder comes from an environment variable naming the source tree. Eighteen smiley
    // rows must match eighteen distinct GIF files of at most 32 by 32 pixels, and the folder holds
    // no other GIFs. Each sound must be a RIFF WAVE file holding PCM; rate and byte rate are read
    // little-endian from offsets 24 and 28 of the standard header.
    void picturesAndSoundsShipped()
    {
        const QString assets = qEnvironmentVariable("TALVORA_SOURCE_DIR") + "/assets";
        QCOMPARE(SmileyTable().size(), 18);
        QSet<QString> names;
        for (const SmileyRow &row : SmileyTable()) {
            const QString path = assets + "/smile/" + row.fileName();
            QImageReader reader(path);
            QCOMPARE(reader.format(), QByteArray("gif"));
            const QImage picture = reader.read();
            QVERIFY2(!picture.isNull(), qPrintable(path));
            QVERIFY(picture.width() <= 32 && picture.height() <= 32);
            names << row.fileName();
        }
        QCOMPARE(names.size(), 18);
        QCOMPARE(QDir(assets + "/smile").entryList({"*.gif"}, QDir::Files).size(), 18);

        for (const QString name : {"message.wav", "pmprivate.wav", "system.wav"}) {
            QFile f(assets + "/sound/" + name);
            QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(name));
            const QByteArray wav = f.readAll();
            QVERIFY(wav.startsWith("RIFF") && wav.mid(8, 4) == "WAVE");
            QCOMPARE(quint8(wav[20]), quint8(1)); // PCM
            const quint32 rate = qFromLittleEndian<quint32>(wav.constData() + 24);
            const quint32 bytesPerSecond = qFromLittleEndian<quint32>(wav.constData() + 28);
            QVERIFY(rate >= 8000);
            QVERIFY(wav.size() < qint64(bytesPerSecond)); // short: under a second
        }
    }

    void effectPlayerNeverWaits()
    {
        // Missing files, a folder, a file that is no sound, a real sound and a
        // sound replacing one that still plays: each call returns at once,
        // with or without a sound device.
        const QString assets = qEnvironmentVariable("TALVORA_SOURCE_DIR") + "/assets";
        // Starts with RIFF but holds no sound.
        QFile junk(m_dir.path() + "/junk.wav");
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write("RIFF not really");
        junk.close();

        EffectSoundPlayer player;
        QElapsedTimer clock;
        clock.start();
        player.play(QString());
        player.play(m_dir.path() + "/none.wav");
        player.play(m_dir.path());
        player.play(junk.fileName());
        player.play(assets + "/sound/message.wav");
        player.play(assets + "/sound/system.wav");
        // The 2000 ms bound covers all six calls together.
        QVERIFY2(clock.elapsed() < 2000, "playing a sound waited");
        QTest::qWait(200); // let loading and any failure happen, then go away cleanly
    }
};

// A core application is enough, since no test here needs widgets.
QTEST_GUILESS_MAIN(tst_Transcript)
#include "tst_transcript.moc"
