#pragma once

#include "vertical/VerticalLayout.h"
#include "vertical/VerticalPage.h"

#include <QFont>
#include <QList>
#include <QWidget>

#include <memory>

class VerticalGlyphs;

// Shows one vertical page on its paper, zoomed; PageUp/PageDown and the wheel turn the pages,
// Ctrl with the wheel zooms.
class VerticalView : public QWidget {
    Q_OBJECT
public:
    explicit VerticalView(QWidget *parent = nullptr);
    ~VerticalView() override;

    void SetPages(std::shared_ptr<const VerticalLayout> layout, QString text, const VerticalPage &sheet,
                  QSizeF paper, QPointF bodyOrigin, const QFont &font);
    int Page() const { return m_page; }
    int PageCount() const { return m_layout ? m_layout->PageCount() : 0; }
    void SetPage(int page);
    qreal Zoom() const { return m_zoom; }
    void SetZoom(qreal zoom);
    // What the last paint drew of the page, in the page's points.
    const QList<VerticalPage::Drawn> &Drawn() const { return m_drawn; }

    QSize sizeHint() const override;

signals:
    void PageChanged(int page);
    void ZoomChanged(qreal zoom);

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    std::shared_ptr<const VerticalLayout> m_layout;
    QString m_text;
    std::unique_ptr<VerticalPage> m_sheet;
    std::unique_ptr<VerticalGlyphs> m_glyphs;
    QSizeF m_paper;
    QPointF m_bodyOrigin;
    QFont m_font;
    int m_page = 0;
    qreal m_zoom = 1.0;
    int m_wheel = 0;
    QList<VerticalPage::Drawn> m_drawn;
};
