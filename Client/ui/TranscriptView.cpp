#include "TranscriptView.h"

#include "TranscriptHtml.h"

#include <QDesktopServices>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>

namespace {

// Head-only tags: they describe the page and show nothing. Links are opened
// outside the view in any case, which is what the head's base target asks.
const QRegularExpression &headTag()
{
    static const QRegularExpression re(
        QStringLiteral("<\\s*/?\\s*(meta|base|html|head|body|title|link)\\b[^>]*>"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

const QRegularExpression &lineOpen()
{
    static const QRegularExpression re(
        QStringLiteral("<table\\b[^>]*>\\s*<tr\\b[^>]*>\\s*<td\\b([^>]*)>"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

const QRegularExpression &lineClose()
{
    static const QRegularExpression re(
        QStringLiteral("</td>\\s*</tr>\\s*</table>"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}


constexpr QChar PictureMark(0xFFFC); // QChar::ObjectReplacementCharacter

// The text of an attribute value with its character references read.
QString attributeText(const QString &raw)
{
    QString out;
    out.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (raw[i] != QLatin1Char('&')) {
            out += raw[i];
            continue;
        }
        const qsizetype semi = raw.indexOf(QLatin1Char(';'), i);
        if (semi < 0 || semi - i > 10) {
            out += raw[i];
            continue;
        }
        const QString name = raw.mid(i + 1, semi - i - 1);
        QString decoded;
        if (name == QLatin1String("amp")) decoded = QStringLiteral("&");
        else if (name == QLatin1String("lt")) decoded = QStringLiteral("<");
        else if (name == QLatin1String("gt")) decoded = QStringLiteral(">");
        else if (name == QLatin1String("quot")) decoded = QStringLiteral("\"");
        else if (name == QLatin1String("apos")) decoded = QStringLiteral("'");
        else if (name.startsWith(QLatin1Char('#'))) {
            bool ok = false;
            const uint code = name.startsWith(QLatin1String("#x"), Qt::CaseInsensitive)
                ? name.mid(2).toUInt(&ok, 16) : name.mid(1).toUInt(&ok, 10);
            if (ok && code > 0 && code <= 0x10FFFF)
                decoded = QString::fromUcs4(reinterpret_cast<const char32_t *>(&code), 1);
        }
        if (decoded.isNull()) {
            out += raw[i];
            continue;
        }
        out += decoded;
        i = semi;
    }
    return out;
}

// The src attribute of an img tag, or a null string.
QString imageSource(const QString &tag)
{
    static const QRegularExpression src(
        QStringLiteral("\\ssrc\\s*=\\s*(?:'([^']*)'|\"([^\"]*)\"|([^\\s>]+))"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = src.match(tag);
    if (!m.hasMatch())
        return QString();
    for (int g = 1; g <= 3; ++g)
        if (m.capturedStart(g) >= 0)
            return attributeText(m.captured(g));
    return QString();
}

// Takes the pictures out of a fragment: every img tag that stands in the text
// becomes one PictureMark, and its address is listed, in order. The view puts
// the pictures in afterwards as plain inline images: the HTML reader would
// make each picture a frame of its own, and every later insert walks all
// frames. An "<img" that is not a tag of the text (inside another tag's
// attribute) is left as text of that attribute.
QString takePictures(const QString &html, QStringList &sources)
{
    QString out;
    out.reserve(html.size());
    const qsizetype n = html.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = html[i];
        if (c == PictureMark) { // never taken for a picture of ours
            out += QChar(QChar::ReplacementCharacter);
            ++i;
            continue;
        }
        if (c != QLatin1Char('<')) {
            out += c;
            ++i;
            continue;
        }
        // Find the end of this tag, stepping over quoted attribute values.
        qsizetype j = i + 1;
        QChar quote;
        for (; j < n; ++j) {
            const QChar d = html[j];
            if (!quote.isNull()) {
                if (d == quote)
                    quote = QChar();
            } else if (d == QLatin1Char('\'') || d == QLatin1Char('"')) {
                quote = d;
            } else if (d == QLatin1Char('>')) {
                break;
            }
        }
        QString tag = html.mid(i, (j < n ? j + 1 : n) - i);
        static const QRegularExpression isImage(QStringLiteral("^<img(\\s|/|>|$)"),
                                                QRegularExpression::CaseInsensitiveOption);
        if (j < n && isImage.match(tag).hasMatch()) {
            sources.append(imageSource(tag));
            out += PictureMark;
        } else {
            // An img inside another tag must never become a picture frame.
            static const QRegularExpression innerImage(QStringLiteral("<(?=img)"),
                                                       QRegularExpression::CaseInsensitiveOption);
            if (tag.size() > 1)
                tag = tag.left(1) + tag.mid(1).replace(innerImage, QStringLiteral("&lt;"));
            tag.replace(PictureMark, QChar(QChar::ReplacementCharacter));
            out += tag;
        }
        i = j < n ? j + 1 : n;
    }
    return out;
}

} // namespace

TranscriptView::TranscriptView(QWidget *parent)
    : QTextBrowser(parent)
{
    setObjectName(QStringLiteral("txtHistory"));
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setUndoRedoEnabled(false);
    document()->setUndoRedoEnabled(false);
    m_openLink = [](const QUrl &url) { QDesktopServices::openUrl(url); };
    connect(this, &QTextBrowser::anchorClicked, this, &TranscriptView::onAnchorClicked);
    m_paintTimer.setSingleShot(true);
    m_paintTimer.setInterval(PaintIntervalMs);
    connect(&m_paintTimer, &QTimer::timeout, this, &TranscriptView::paintPendingLines);
}

void TranscriptView::holdPainting()
{
    // Painting the view (its scroll bar above all) costs more than adding a
    // line; a burst of lines is painted once, a frame later.
    // Not before the first paint: a window whose updates are off when it is
    // first exposed would not paint again.
    if (!m_painted || m_paintTimer.isActive())
        return;
    setUpdatesEnabled(false);
    m_paintTimer.start();
}

void TranscriptView::paintEvent(QPaintEvent *event)
{
    m_painted = true;
    QTextBrowser::paintEvent(event);
}

void TranscriptView::paintPendingLines()
{
    m_paintTimer.stop();
    if (updatesEnabled())
        return;
    setUpdatesEnabled(true);
    // Painted here and now: a repaint merely asked for would come after the
    // next line has held painting again, and a steady stream of lines would
    // never be shown.
    repaint();
}

QString TranscriptView::flattenLine(const QString &fragment)
{
    // Only a fragment whose table lines open and close in pairs is changed.
    QString html = fragment;
    const qsizetype opens = html.count(lineOpen());
    if (opens == 0 || opens != html.count(lineClose()))
        return html;
    html.replace(lineOpen(), QStringLiteral("<div\\1>"));
    html.replace(lineClose(), QStringLiteral("</div>"));
    return html;
}

void TranscriptView::appendHtml(const QString &fragment)
{
    holdPainting();
    m_pending += fragment;
    static const QRegularExpression styleOpen(QStringLiteral("<style\\b[^>]*>"),
                                              QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression styleClose(QStringLiteral("</style\\s*>"),
                                               QRegularExpression::CaseInsensitiveOption);
    for (;;) {
        const QRegularExpressionMatch open = styleOpen.match(m_pending);
        if (!open.hasMatch())
            break;
        const QRegularExpressionMatch close = styleClose.match(m_pending, open.capturedEnd());
        if (!close.hasMatch()) {
            // The style sheet is still being written.
            insertAtEnd(m_pending.left(open.capturedStart()));
            m_pending.remove(0, open.capturedStart());
            return;
        }
        insertAtEnd(m_pending.left(open.capturedStart()));
        QString css = m_pending.mid(open.capturedEnd(), close.capturedStart() - open.capturedEnd());
        css.remove(QLatin1String("<!--"));
        css.remove(QLatin1String("-->"));
        m_css += css.trimmed() + QLatin1Char('\n');
        // Styles apply when a fragment is parsed: set before any later insert.
        document()->setDefaultStyleSheet(m_css);
        m_pending.remove(0, close.capturedEnd());
    }
    insertAtEnd(m_pending);
    m_pending.clear();
}

void TranscriptView::insertAtEnd(const QString &text)
{
    QString html = text;
    html.remove(headTag());
    if (html.trimmed().isEmpty())
        return;
    QStringList sources;
    html = takePictures(flattenLine(html), sources);

    QTextDocument *doc = document();
    QTextCursor cursor(doc);
    cursor.beginEditBlock(); // one layout pass for the whole fragment
    cursor.movePosition(QTextCursor::End);
    const bool blank = doc->blockCount() == 1 && doc->firstBlock().length() <= 1
        && !doc->firstBlock().blockFormat().hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth);
    if (!blank)
        cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
    const int start = cursor.position();
    cursor.insertHtml(html);
    const int end = cursor.position();

    // The reader drops the block format of a fragment's first block when the
    // fragment goes into an existing block; a line that asks for an alignment
    // (the centred banners) gets it back from a reading of its own.
    static const QRegularExpression aligned(QStringLiteral("<(div|p|h[1-6])\\b[^>]*\\balign\\s*=|<center\\b"),
                                            QRegularExpression::CaseInsensitiveOption);
    if (html.contains(aligned)) {
        QTextDocument reading;
        reading.setDefaultStyleSheet(doc->defaultStyleSheet());
        reading.setHtml(html);
        QTextCursor first(doc);
        first.setPosition(start);
        first.setBlockFormat(reading.firstBlock().blockFormat());
    }

    // Each mark becomes its picture, in the formats of the text around it
    // (so a picture inside a link or bold text stays part of it).
    int next = 0;
    QTextCursor found(doc);
    found.setPosition(start);
    while (next < sources.size()) {
        found = doc->find(QString(PictureMark), found, QTextDocument::FindCaseSensitively);
        if (found.isNull() || found.selectionEnd() > end)
            break;
        QTextImageFormat picture;
        picture.merge(found.charFormat());
        picture.setObjectIndex(-1);
        picture.setName(sources.at(next++));
        found.insertImage(picture);
    }
    cursor.endEditBlock();
}

void TranscriptView::clearDocument()
{
    holdPainting();
    clear();
    m_pending.clear();
    m_css.clear();
    document()->setDefaultStyleSheet(QString());
}

void TranscriptView::scrollToEnd()
{
    QScrollBar *bar = verticalScrollBar();
    bar->setValue(bar->maximum());
}

void TranscriptView::onAnchorClicked(const QUrl &url)
{
    if (IsExternalLink(url) && m_openLink)
        m_openLink(url);
}
