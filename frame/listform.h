#pragma once

#include <QSize>
#include <QWidget>

class Desktop;
class QListWidget;

// The phrase palette: a separate top-level window listing stock phrases; choosing one, by mouse
// or arrow keys, puts it on the clipboard.
class listform : public QWidget {
    Q_OBJECT
public:
    explicit listform(Desktop &desktop);

    QListWidget *List1 = nullptr;

    void SetPhrases(const QStringList &phrases);
    // Shows the phrases of the phrase file at path; a file too large to be one is said so.
    void LoadPhrases(const QString &path);
    // The list is sized once from the palette's size in twips; later resizes of the palette
    // widen or narrow it by as much as the palette.
    void SizeList(int paletteWidthTwips, int paletteHeightTwips);
    bool WasClosed() const { return m_closed; }

    // Brings the palette up with the keyboard focus on the phrase chosen last, or on the first;
    // choosing nothing by itself.
    void TakeFocus();

signals:
    // F6 or Escape, or Enter once it has chosen its phrase: the focus should go back to where
    // it came from.
    void FocusLeft();

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void List1_Click();
    void followSize();

    Desktop &m_desktop;
    bool m_closed = false;
    // The palette's outer size and the list's size when the list was sized; none before.
    QSize m_sizedPalette;
    QSize m_sizedList;
};
