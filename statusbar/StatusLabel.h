#pragma once

#include <QLabel>

// A field of the status bar. A screen reader reads what it shows: its accessible name is its
// text (the field's purpose while it is empty), the purpose is its description, and its text is
// offered as text too. A new text is announced only while a screen reader listens, so that a
// field changed at every key costs nothing more without one.
class StatusLabel : public QLabel {
    Q_OBJECT
public:
    // purpose: what the field tells, "カーソル位置".
    StatusLabel(const QString &purpose, QWidget *parent = nullptr);

    // Shows text; nothing happens when it is shown already.
    void Show(const QString &text);
};
