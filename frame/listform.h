#pragma once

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
    // The list is sized once from the palette's size in twips; later resizing leaves it alone.
    void SizeList(int paletteWidthTwips, int paletteHeightTwips);
    bool WasClosed() const { return m_closed; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void List1_Click();

    Desktop &m_desktop;
    bool m_closed = false;
};
