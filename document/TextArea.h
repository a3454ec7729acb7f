#pragma once

#include <QKeySequence>
#include <QList>
#include <QPlainTextEdit>
#include <vector>

// A multi-line text box with the text-area model every command uses:
//  - Text() is the whole text; a line break is whatever the text was given with (CR LF, LF
//    or CR), and Enter types CR LF, so a loaded file reads back exactly as it was set;
//  - SelStart/SelLength/SelText count UTF-16 code units of Text(), a CR LF being two;
//  - every change, typed or made by the program, emits Change() once.
// QPlainTextEdit keeps a line break as one position; the kind of each break is kept in the
// block's user state and positions are mapped both ways.
class TextArea : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TextArea(QWidget *parent = nullptr);

    QString Text() const;
    void setText(const QString &text);
    int TextLength() const;

    int SelStart() const;
    int SelLength() const;
    QString SelText() const;
    // Moves the caret; the selection becomes empty.
    void setSelStart(int position);
    // Selects from SelStart on, up to the end of the text.
    void setSelLength(int length);
    // Replaces the selection (or inserts at the caret) and leaves the caret after the new text.
    void setSelText(const QString &text);

    // Grows on every change; lets callers cache work done on Text().
    quint64 Revision() const { return m_revision; }

    // The last change made through setSelText: Text() went from revision `from` to `to` by
    // replacing `removed` characters at `start` with `inserted`. Lets a cache of work done on
    // Text() follow such a change instead of starting over.
    struct Edit {
        quint64 from = 0;
        quint64 to = 0;
        int start = 0;
        int removed = 0;
        QString inserted;
    };
    const Edit &LastEdit() const { return m_lastEdit; }

    // Keys that belong to the window's menu entries; the text box gives them up.
    void setReservedShortcuts(const QList<QKeySequence> &keys) { m_reserved = keys; }

    int ToModelPosition(int documentPosition) const;
    int ToDocumentPosition(int modelPosition, bool roundUp = false) const;

signals:
    void Change();
    void DoubleClicked();

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    bool canInsertFromMimeData(const QMimeData *source) const override;

private:
    void onContentsChange(int position, int removed, int added);
    void applyBreakKinds(int firstBlock, const QString &text, bool wholeText);
    void invalidate();
    void patchCache(int modelStart, int modelEnd, const QString &text);
    void ensureCache() const;

    QList<QKeySequence> m_reserved;
    quint64 m_revision = 0;
    bool m_settingText = false;
    bool m_patching = false;
    Edit m_lastEdit;
    mutable bool m_cacheValid = false;
    mutable QString m_text;
    mutable std::vector<int> m_blockStart; // model position where each block begins
};
