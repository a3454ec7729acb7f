#pragma once

#include "statusbar/StatusLabel.h"

#include <QPointer>
#include <QStatusBar>

class frmNotePad;

// The frame's status bar: for the active document, the caret's line and column, its encoding, its
// kind of line break and what the last Replace All did. While hidden it does no work at all.
class DocumentStatusBar : public QStatusBar {
    Q_OBJECT
public:
    explicit DocumentStatusBar(QWidget *parent = nullptr);

    // The document to show, or nullptr for none.
    void Follow(frmNotePad *document);
    frmNotePad *Followed() const { return followed(); }
    // The caption of the followed document's encoding; Follow keeps it up to date.
    void SetEncoding(const QString &caption);

    // "行 12, 桁 5"
    static QString PositionText(int line, int column);
    // "文字数 1,234", or with a selection "選択 56 / 1,234"
    static QString CountText(qsizetype selected, qsizetype total, bool selection);
    // "CR+LF", "LF", "CR", or "混在" for a text with breaks of more than one kind.
    static QString BreaksText(const frmNotePad &document);

    StatusLabel *Position = nullptr;
    StatusLabel *Encoding = nullptr;
    StatusLabel *Breaks = nullptr;
    StatusLabel *Note = nullptr;
    StatusLabel *Count = nullptr;
    // "原稿用紙 2 枚 12 行", kept up to date from each change like the count.
    StatusLabel *Manuscript = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showPosition();
    void showNote();
    void showCount();
    void showBreaks();
    void showManuscript();

    // The window as a plain QObject: a document window is still being torn down when the MDI
    // area announces the next active one, and reading it back as a frmNotePad then is a bad cast.
    QPointer<QObject> m_watched;
    frmNotePad *m_document = nullptr;
    frmNotePad *followed() const { return m_watched ? m_document : nullptr; }
    QList<QMetaObject::Connection> m_connections;
    // The selection counted last: a selection grown or shrunk at one end is counted by the
    // stretch that changed, not anew.
    struct CountedSelection {
        const void *document = nullptr;
        quint64 revision = 0;
        int start = 0;
        int end = 0;
        qsizetype count = 0;
    };
    CountedSelection m_counted;
};
