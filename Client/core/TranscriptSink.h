#pragma once

#include <QString>

// What shows the transcript: the window's view implements it, tests stand
// in for it. Fragments arrive whole and in order.
class TranscriptSink
{
public:
    virtual ~TranscriptSink() = default;
    // Appends one HTML fragment at the end of the shown document.
    virtual void appendHtml(const QString &fragment) = 0;
    // Empties the shown document (back to the blank page).
    virtual void clearDocument() = 0;
    // Shows the end of the document.
    virtual void scrollToEnd() = 0;
};
