#pragma once

#include "printing/PageLayout.h"
#include "vertical/VerticalLayout.h"

#include <QElapsedTimer>
#include <QFont>
#include <QPointer>
#include <QThreadPool>
#include <QWidget>

#include <functional>
#include <memory>

class Desktop;
class QComboBox;
class QLabel;
class QPushButton;
class VerticalGlyphs;
class VerticalPage;
class VerticalView;

// A window of its own showing a text laid out vertically, page by page on the paper the print
// uses, as 便箋 or 原稿用紙, with zoom, paging by keys and wheel, print and print preview. It
// knows no document: whoever shows it gives it the text (through Follow) and tells it of each
// change (TextChanged); it asks for the text again when it lays out anew.
class frmVertical : public QWidget {
    Q_OBJECT
public:
    explicit frmVertical(Desktop &services, QWidget *parent = nullptr);
    ~frmVertical() override;

    // What to show: a title, the font, and where the current text is to be had.
    void Follow(const QString &title, const QFont &font, std::function<QString()> text);
    // The document's title or font changed.
    void SetTitle(const QString &title);
    void SetFont(const QFont &font);
    QFont TextFont() const { return m_font; }
    // The text changed: it is laid out anew, at once for a short text and on a worker for a
    // long one, never holding the window that is typed in.
    void TextChanged();

    // Whether print goes by way of the system's print dialog (ｵﾌﾟｼｮﾝ), whose printer's paper the
    // pages then take; otherwise they are on JIS B5, as every print without the dialog.
    void SetPrintDialog(bool on);
    bool PrintDialog() const { return m_printDialog; }
    // The paper the pages are laid out on now.
    const Paper &PaperShown() const { return m_paper; }

    VerticalLayout::Style Style() const;
    void SetStyle(VerticalLayout::Style style);
    int Page() const;
    int PageCount() const;
    void SetPage(int page);
    qreal Zoom() const;
    void SetZoom(qreal zoom);
    // The layout shown now, and the text it was made from.
    std::shared_ptr<const VerticalLayout> Layout() const { return m_layout; }
    QString LaidText() const { return m_laidText; }
    // Whether a layout is being made now.
    bool Laying() const { return m_working; }

    // Texts this long and longer are laid out on a worker, and taken from the document at most
    // this often: each copy taken makes the document's next edit copy its whole text once.
    static constexpr qsizetype kWorkerLength = 200000;
    static constexpr int kLongTextPauseMs = 500;

    QComboBox *cmbStyle = nullptr;
    QPushButton *cmdZoomOut = nullptr;
    QPushButton *cmdZoomIn = nullptr;
    QLabel *lblPage = nullptr;
    QPushButton *cmdPrint = nullptr;
    QPushButton *cmdPreview = nullptr;
    VerticalView *View = nullptr;

signals:
    // A new layout is shown.
    void LaidOut();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void cmdPrint_Click();
    void cmdPreview_Click();
    void schedule();
    void layNow();
    void showLayout(std::shared_ptr<const VerticalLayout> layout, const QString &text);
    void showPageNumber();
    void setPaper(const Paper &paper);

    Desktop &m_services;
    QFont m_font;
    Paper m_paper;
    bool m_printDialog = false;
    std::function<QString()> m_text;
    std::shared_ptr<const VerticalLayout> m_layout;
    QString m_laidText;
    bool m_scheduled = false;
    bool m_working = false;
    bool m_again = false;
    QElapsedTimer m_lastLongCopy;
    QThreadPool m_worker;
};
