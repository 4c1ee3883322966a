#include "ServerBoxes.h"

#include <QGridLayout>
#include <QPointer>
#include <QSpacerItem>
#include <QWidget>

namespace ServerBoxes {

ShowBox modalBoxes(QWidget *parent)
{
    QPointer<QWidget> owner(parent);
    return [owner](QMessageBox::Icon icon, const QString &title, const QString &text) {
        // Lines are kept apart with CR LF; the box wants plain line feeds.
        QString shown = text;
        shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        QMessageBox box(icon, title, shown, QMessageBox::Ok, owner.data());
        box.setTextFormat(Qt::PlainText);
        // Wide enough for its title, which the box itself does not measure.
        if (auto *grid = qobject_cast<QGridLayout *>(box.layout())) {
            const int titleWidth = box.fontMetrics().horizontalAdvance(title) + 120;
            grid->addItem(new QSpacerItem(titleWidth, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                          grid->rowCount(), 0, 1, grid->columnCount());
        }
        box.exec();
    };
}

} // namespace ServerBoxes
