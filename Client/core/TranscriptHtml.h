#pragma once

#include "Settings.h"

#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVector>

// The HTML of the chat transcript: the page head, the welcome banner, the
// line fragments and the conversion of chat text (escaping, smileys, markup).
// Pure text functions: nothing here touches a window.

// The 24 fragments of the page head, in the order they are written.
const QStringList &PageHeadFragments();

// One smiley code and the tail written after the program folder.
struct SmileyRow {
    QString code;
    QString tail; // "/smile/<file>' />"
    QString fileName() const; // the picture's file name inside "smile"
};
// The 18 smiley rows, in the order they are applied.
const QVector<SmileyRow> &SmileyTable();

// One markup token and what it becomes. Tokens are upper case only.
struct MarkupRow {
    QString token;
    QString replacement;
};
// The 10 markup rows, applied in this order after the smileys.
const QVector<MarkupRow> &MarkupTable();

// "<" to "&lt;", then ">" to "&gt;": how names (and private text) are escaped.
QString EscapeName(const QString &text);

// The chat text conversion used by chat lines, every step left to right,
// case-sensitive, never rescanning what a step has just inserted:
//  1. escape "<", ">" and the apostrophe;
//  2. each smiley code, in table order, becomes "<img src='" + program
//     folder + the row's tail;
//  3. each markup token, in table order, becomes its replacement.
// Text inside an inserted picture tag (the program folder's path) is never
// taken for a later smiley code or token.
QString FormatChatText(const QString &text, const QString &programFolder = ProgramFolder());

// The welcome banner written by the reset, with the signed-on user name
// escaped like every other name.
QString WelcomeBanner(const QString &userName);

// The line fragments. time is the time stamp text.
// A server note, written unchanged.
QString TextLine(const QString &time, const QString &note);
// A chat line: the sender escaped, the text converted by FormatChatText.
QString ChatLine(const QString &time, const QString &sender, const QString &text,
                 const QString &programFolder = ProgramFolder());
// A private line: sender and text escaped, no smileys and no markup.
QString PrivateLine(const QString &time, const QString &sender, const QString &text);

// Links in the transcript open only for these schemes, outside the transcript.
bool IsExternalLink(const QUrl &url);
