#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>

class QWidget;

// The server's modal message boxes go through this function object, so that
// tests can answer them instead of blocking on a window.
namespace ServerBoxes {

using ShowBox = std::function<void(QMessageBox::Icon icon, const QString &title, const QString &text)>;

// Real boxes: modal, over parent (which may be null or go away meanwhile).
// The text is shown as plain text: names in it come from peers.
ShowBox modalBoxes(QWidget *parent);

} // namespace ServerBoxes
