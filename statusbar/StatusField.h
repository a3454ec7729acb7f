#pragma once

#include "statusbar/StatusLabel.h"

#include <QHash>
#include <QStaticText>

// A status bar label whose text changes at every key (the caret's line and column). A plain
// label lays its text out anew at each repaint, which for a Japanese caption costs more than the
// key itself; this one keeps each character it has drawn laid out, and draws a new text from
// those pieces. It keeps one size, so a new text never lays the bar out again, and paints its
// whole area itself, so the bar behind it is not repainted either.
// Everything else (text(), what a screen reader reads) is the status label's.
class StatusField : public StatusLabel {
    Q_OBJECT
public:
    explicit StatusField(const QString &purpose, QWidget *parent = nullptr);

    // Fixes the size to hold the given text (the longest the field will show).
    void FitTo(const QString &longest);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    struct Glyph {
        QStaticText text;
        qreal advance = 0;
    };
    const Glyph &glyph(QChar c);

    QHash<char16_t, Glyph> m_glyphs;
};
