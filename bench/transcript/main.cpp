// Appends chat lines to a shown transcript view, the way arrivals do (one
// line, then the event loop runs), and prints the time per appended line
// around 1,000, 10,000 and 100,000 lines and the memory in use at the end.
//
//   bench_transcript [--lines N] [--burst] [--paint-each-line]
//     --lines N            lines to append (default 100000)
//     --burst              run the event loop only every 100 lines
//     --paint-each-line    paint the view after every line (no coalescing of
//                          repaints: the cost of the style's painting shows)
#include "Settings.h"
#include "Transcript.h"
#include "TranscriptView.h"

#include <QApplication>
#include <QEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QScrollBar>
#include <QTextDocument>

#include <cstdio>
#include <vector>

namespace {

// Reads this process's VmRSS line: "VmRSS:   20480 kB" gives 20480 KiB. Returns -1 when the file
// or the line is missing.
long rssKiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Counts the paint events the view's viewport receives. It returns false so that each paint still
// goes through.
class PaintCounter : public QObject
{
public:
    int paints = 0;
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

} // namespace

int main(int argc, char *argv[])
{
    // Without a platform set, the offscreen platform lets the bench run with no display; a
    // platform given in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    int total = 100000;
    bool burst = false;
    bool paintEachLine = false;
    const QStringList args = app.arguments();
    // Unknown arguments and a --lines with no value after it are ignored.
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--lines") && i + 1 < args.size())
            total = args[++i].toInt();
        else if (args[i] == QLatin1String("--burst"))
            burst = true;
        else if (args[i] == QLatin1String("--paint-each-line"))
            paintEachLine = true;
    }

    // The view is shown at a fixed size, so layout and painting happen as they would in a real
    // window.
    TranscriptView view;
    view.resize(800, 600);
    view.show();
    Transcript transcript(&view);
    transcript.setUserName([] { return QStringLiteral("bench"); });
    transcript.WritePageHead();
    transcript.ResetTranscript();
    // Startup work and its paints are processed first. The counter is installed only afterwards,
    // so only paints caused by appended lines are counted, and the RSS baseline is taken at the
    // same point.
    app.processEvents();
    PaintCounter counter;
    view.viewport()->installEventFilter(&counter);
    const long rssBefore = rssKiB();

    const QStringList texts = {
        QStringLiteral("hello everyone :) how is it going?"),
        QStringLiteral("[B]important[/B] news: the build is green :D"),
        QStringLiteral("see [URL]https://example.org/page[/URL]the page[URL/] lol"),
        QStringLiteral("a somewhat longer line of plain chat text that wraps only in a narrow window, nothing special in it"),
        QStringLiteral("<script>alert('x')</script> stays text !!"),
    };

    const std::vector<int> marks = {1000, 10000, 100000};
    constexpr int window = 1000; // lines averaged before each mark
    QElapsedTimer clock;
    clock.start();
    qint64 windowStart = 0;
    double totalMs = 0;
    for (int i = 1; i <= total; ++i) {
        const qint64 t0 = clock.nsecsElapsed();
        // Every tenth line is a private message. The others come from one of seven user names and
        // cycle through the five texts.
        if (i % 10 == 0)
            transcript.AddChatPM(QStringLiteral("eve"), QStringLiteral("private [B]note[/B] :)"));
        else
            transcript.AddChat(QStringLiteral("user%1").arg(i % 7), texts[i % texts.size()]);
        if (paintEachLine)
            view.paintPendingLines();
        // With --burst, queued events such as layout and repaint run only after every hundredth
        // line, so their cost lands on those lines.
        if (!burst || i % 100 == 0)
            app.processEvents();
        const qint64 t1 = clock.nsecsElapsed();
        // Each line's time includes the event processing done right after it.
        totalMs += (t1 - t0) / 1e6;
        if (i % window == 1)
            windowStart = t0;
        // A mark above the line total is never printed.
        for (int mark : marks) {
            if (i == mark) {
                std::printf("lines %7d: %.3f ms per appended line (average of lines %d-%d)\n", mark,
                            (t1 - windowStart) / 1e6 / window, mark - window + 1, mark);
                std::fflush(stdout);
            }
        }
    }
    // Runs any remaining queued work before memory and scroll position are read.
    app.processEvents();
    const long rssAfter = rssKiB();
    QScrollBar *bar = view.verticalScrollBar();
    std::printf("lines %7d: %.3f ms per line on average, total %.1f s\n", total, totalMs / total, totalMs / 1000);
    // The source size is counted at two bytes per character.
    std::printf("memory: RSS %.1f MiB after %d lines (%.1f MiB before the first line), source %.1f MiB of text\n",
                rssAfter / 1024.0, total, rssBefore / 1024.0, transcript.source().size() * 2 / 1048576.0);
    // "NO" means the scroll bar did not end at its maximum, so the view did not stay at the last
    // appended line.
    std::printf("scroll: at end %s (value %d of %d), blocks %d, view painted %d times\n",
                bar->value() == bar->maximum() ? "yes" : "NO", bar->value(), bar->maximum(),
                view.document()->blockCount(), counter.paints);
    return 0;
}
