#pragma once

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QWidget>

#include <functional>

// The progress window of long work (longwork/LongWork) as a test meets it.

// The progress window on show, or nullptr.
inline QDialog *shownProgress()
{
    for (QWidget *widget : QApplication::allWidgets()) {
        if (widget->objectName() == QLatin1String("frmProgress") && widget->isVisible())
            return qobject_cast<QDialog *>(widget);
    }
    return nullptr;
}

// Runs action once the progress window is on show, inside the wait.
inline void whenShown(const std::function<void(QDialog &)> &action)
{
    auto *poll = new QTimer;
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, action] {
        if (QDialog *window = shownProgress()) {
            poll->stop();
            poll->deleteLater();
            action(*window);
        }
    });
    poll->start();
}
