/*
 * Builds the HTML fragments of the chat transcript: a fixed page head, a welcome banner and one
 * single-row table per server, chat or private line. Chat text alone runs through FormatChatText,
 * which escapes it, turns smiley codes and bracket tokens into images and tags, and puts the
 * program folder into image sources. SmileyTable and MarkupTable are static tables replaced in row
 * order, so an earlier row is applied before a later one. IsExternalLink separates the link
 * schemes treated as external from all others.
 */
#include "TranscriptHtml.h"

namespace {

// Each builder opens its own td after LineStart; LineEnd closes that td, the row and the table, so
// lines never nest inside one another.
const QString LineStart = QStringLiteral("<table cellspacing='0' cellpadding='0'><tr>");
const QString LineEnd = QStringLiteral("</td></tr></table>");

// The program folder as it stands inside the apostrophe-quoted src
// attribute: characters that would end or bend the attribute are written as
// references, so a folder name can never cut a picture tag short.
QString folderInAttribute(const QString &folder)
{
    QString f = folder;
    // The ampersand goes first; done later it would turn the references added by the following
    // steps, such as &#39;, into &amp;#39;.
    f.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    f.replace(QLatin1Char('\''), QLatin1String("&#39;"));
    f.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    f.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    return f;
}

// Stands for the picture of smiley row `row` until the markup step is done.
// Escaping has removed every "<" of the text, and no code or token contains
// "<", ">" or these private-use characters, so nothing can match inside or
// across a stand-in.
QString standIn(int row)
{
    return QLatin1Char('<') + QChar(0xE000 + row) + QLatin1Char('>');
}

} // namespace

const QStringList &PageHeadFragments()
{
    // WritePageHead appends these one by one, so the page head is this list joined in order.
    static const QStringList fragments = {
        QStringLiteral("<meta http-equiv='Content-Type' content='text/html; charset=windows-1250' />"),
        QStringLiteral("<base target='_blank'>"),
        QStringLiteral("<style type='text/css'>"),
        QStringLiteral("<!--"),
        QStringLiteral(".style1 {"),
        QStringLiteral("   font-size: 16px;"),
        QStringLiteral("   font-weight: bold;"),
        QStringLiteral("}"),
        QStringLiteral(".message {"),
        QStringLiteral("    font-size: 12px;"),
        QStringLiteral("    font-family: serif;"),
        QStringLiteral("}"),
        QStringLiteral(".system {"),
        QStringLiteral("       color: Red;"),
        QStringLiteral("     font-size: 12px;"),
        QStringLiteral("    font-family: serif;"),
        QStringLiteral("}"),
        QStringLiteral(".pm {"),
        QStringLiteral("       color: green;"),
        QStringLiteral("     font-size: 12px;"),
        QStringLiteral("    font-family: serif;"),
        QStringLiteral("}"),
        QStringLiteral(" -->"),
        QStringLiteral("</style>"),
    };
    return fragments;
}

QString SmileyRow::fileName() const
{
    // tail = "/smile/" + file + "' />"
    const int start = tail.indexOf(QLatin1String("/smile/")) + 7;
    // For "/smile/smile.gif' />" the start is 0 + 7 = 7, the apostrophe is at 16, and mid(7, 9)
    // returns "smile.gif".
    return tail.mid(start, tail.indexOf(QLatin1Char('\''), start) - start);
}

const QVector<SmileyRow> &SmileyTable()
{
    // Codes are matched as plain, case-sensitive text anywhere in a message, so "lol" inside
    // "lollipop" also becomes a picture; each tail completes the img tag after the folder.
    static const QVector<SmileyRow> rows = {
        {QStringLiteral(":)"), QStringLiteral("/smile/smile.gif' />")},
        {QStringLiteral(":D"), QStringLiteral("/smile/biggrin.gif' />")},
        {QStringLiteral(":S"), QStringLiteral("/smile/confusedS.gif' />")},
        {QStringLiteral("::/:"), QStringLiteral("/smile/confused2.gif' />")},
        {QStringLiteral(":-("), QStringLiteral("/smile/disgust.gif' />")},
        {QStringLiteral(":yes:"), QStringLiteral("/smile/yes.gif' />")},
        {QStringLiteral(":no:"), QStringLiteral("/smile/no.gif' />")},
        {QStringLiteral(":sun:"), QStringLiteral("/smile/sun.gif' />")},
        {QStringLiteral("lol"), QStringLiteral("/smile/lol.gif' />")},
        {QStringLiteral(":unsure:"), QStringLiteral("/smile/unsure.gif' />")},
        {QStringLiteral(":idea:"), QStringLiteral("/smile/idea.gif' />")},
        {QStringLiteral(":brow:"), QStringLiteral("/smile/brow.gif' />")},
        {QStringLiteral(":crazy:"), QStringLiteral("/smile/crazy.gif' />")},
        {QStringLiteral("!!"), QStringLiteral("/smile/excl.gif' />")},
        {QStringLiteral("??"), QStringLiteral("/smile/question.gif' />")},
        {QStringLiteral(":bye:"), QStringLiteral("/smile/bye2.gif' />")},
        {QStringLiteral(":cool:"), QStringLiteral("/smile/cool.gif' />")},
        {QStringLiteral("cry"), QStringLiteral("/smile/cry.gif' />")},
    };
    return rows;
}

const QVector<MarkupRow> &MarkupTable()
{
    // Replaced in this order; "[URL]x[/URL]see[URL/]" becomes "<a href='x'>see</a>".
    static const QVector<MarkupRow> rows = {
        {QStringLiteral("[B]"), QStringLiteral("<b>")},
        {QStringLiteral("[/B]"), QStringLiteral("</b>")},
        {QStringLiteral("[I]"), QStringLiteral("<i>")},
        {QStringLiteral("[/I]"), QStringLiteral("</i>")},
        {QStringLiteral("[U]"), QStringLiteral("<u>")},
        {QStringLiteral("[/U]"), QStringLiteral("</u>")},
        {QStringLiteral("[HR]"), QStringLiteral("<hr>")},
        {QStringLiteral("[URL]"), QStringLiteral("<a href='")},
        {QStringLiteral("[/URL]"), QStringLiteral("'>")},
        {QStringLiteral("[URL/]"), QStringLiteral("</a>")},
    };
    return rows;
}

QString EscapeName(const QString &text)
{
    QString t = text;
    // Only < and > are replaced; ampersands and quotes pass through, so "a&b" keeps its ampersand.
    t.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    t.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    return t;
}

QString FormatChatText(const QString &text, const QString &programFolder)
{
    QString t = EscapeName(text);
    // Apostrophes are escaped after EscapeName, so text can never close the apostrophe-quoted href
    // or src attributes that the markup and smiley steps open.
    t.replace(QLatin1Char('\''), QLatin1String("&#39;"));

    const QVector<SmileyRow> &smileys = SmileyTable();
    for (int row = 0; row < smileys.size(); ++row)
        t.replace(smileys[row].code, standIn(row));

    for (const MarkupRow &m : MarkupTable())
        t.replace(m.token, m.replacement);

    const QString folder = folderInAttribute(programFolder);
    for (int row = 0; row < smileys.size(); ++row)
        t.replace(standIn(row), QLatin1String("<img src='") + folder + smileys[row].tail);
    return t;
}

QString WelcomeBanner(const QString &userName)
{
    // The user name passes through EscapeName; an empty name leaves the greeting with nothing
    // after it.
    return QStringLiteral("<div align='center'><span class='style1'>Welcome to Talvora ")
        + EscapeName(userName) + QStringLiteral("</span></div><hr>");
}

QString TextLine(const QString &time, const QString &note)
{
    return LineStart + QStringLiteral("<td>[") + time + QStringLiteral("] Server: ") + note
        + QStringLiteral(" has joined to Net!!!") + LineEnd;
}

QString ChatLine(const QString &time, const QString &sender, const QString &text,
                 const QString &programFolder)
{
    // Only the sender goes through EscapeName; the text goes through FormatChatText with the
    // caller's program folder.
    return LineStart + QStringLiteral("<td class='message'>[") + time + QStringLiteral("] ")
        + EscapeName(sender) + QStringLiteral(": ") + FormatChatText(text, programFolder) + LineEnd;
}

QString PrivateLine(const QString &time, const QString &sender, const QString &text)
{
    // The private text gets EscapeName only, so smiley codes and bracket tokens show literally.
    return LineStart + QStringLiteral("<td class='pm'>[") + time + QStringLiteral("] ")
        + EscapeName(sender) + QStringLiteral(": ") + EscapeName(text) + LineEnd;
}

bool IsExternalLink(const QUrl &url)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https")
        || scheme == QLatin1String("ftp") || scheme == QLatin1String("mailto");
}
