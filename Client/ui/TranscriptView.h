#pragma once

#include "TranscriptSink.h"

#include <QTextBrowser>
#include <QTimer>
#include <QUrl>

#include <functional>

// Shows the transcript. The page head's style sheet becomes the document's
// default style sheet; every other fragment is appended at the end as blocks
// of its own. A one-row, one-cell table line is shown as a block with the
// cell's attributes, which looks the same and keeps appending cheap however
// long the transcript grows (tables are frames, and every insert walks them).
// Links never navigate the view: http, https, ftp and mailto addresses open
// in the desktop's browser, others do nothing.
class TranscriptView : public QTextBrowser, public TranscriptSink
{
    Q_OBJECT

public:
    explicit TranscriptView(QWidget *parent = nullptr);

    void appendHtml(const QString &fragment) override;
    void clearDocument() override;
    void scrollToEnd() override;

    // How a link is opened (default: the desktop's browser). Tests answer it.
    void setLinkOpener(std::function<void(const QUrl &)> opener) { m_openLink = std::move(opener); }

    // The style sheet taken from the page head so far.
    QString styleSheetText() const { return m_css; }

    // The HTML actually inserted for a fragment outside the page head.
    static QString flattenLine(const QString &fragment);

    // Lines that arrive in quick succession are painted together, at most
    // once per PaintIntervalMs; this paints what is still waiting now.
    void paintPendingLines();
    static constexpr int PaintIntervalMs = 16;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void onAnchorClicked(const QUrl &url);
    void insertAtEnd(const QString &html);
    void holdPainting();

    QString m_pending; // head text waiting for its closing tag
    QString m_css;
    std::function<void(const QUrl &)> m_openLink;
    QTimer m_paintTimer;
    bool m_painted = false; // shown on screen at least once
};
