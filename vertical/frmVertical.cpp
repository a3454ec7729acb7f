#include "vertical/frmVertical.h"

#include "desktop/Desktop.h"
#include "printing/PrintChoice.h"
#include "printing/PrintJob.h"
#include "vertical/VerticalPage.h"
#include "vertical/VerticalPrint.h"
#include "vertical/VerticalView.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPaintEngine>
#include <QPointer>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace {

// The style last chosen, in the per-user store beside the options.
const char *const kStyleKey = "Vertical/Style";

QSettings store()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Veltrin"), QStringLiteral("Veltrin"));
}

} // namespace

frmVertical::frmVertical(Desktop &services, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_services(services)
{
    setObjectName(QStringLiteral("frmVertical"));
    setAccessibleName(QStringLiteral("縦書き"));
    setWindowTitle(QStringLiteral("縦書き"));
    m_worker.setMaxThreadCount(1);

    cmbStyle = new QComboBox(this);
    cmbStyle->setObjectName(QStringLiteral("cmbStyle"));
    cmbStyle->setAccessibleName(QStringLiteral("書式"));
    cmbStyle->addItem(QStringLiteral("便箋"));
    cmbStyle->addItem(QStringLiteral("原稿用紙"));
    auto *styleLabel = new QLabel(QStringLiteral("書式(&S):"), this);
    styleLabel->setBuddy(cmbStyle);
    cmdZoomOut = new QPushButton(QStringLiteral("縮小(&O)"), this);
    cmdZoomOut->setObjectName(QStringLiteral("cmdZoomOut"));
    cmdZoomOut->setAccessibleName(QStringLiteral("縮小"));
    cmdZoomIn = new QPushButton(QStringLiteral("拡大(&I)"), this);
    cmdZoomIn->setObjectName(QStringLiteral("cmdZoomIn"));
    cmdZoomIn->setAccessibleName(QStringLiteral("拡大"));
    lblPage = new QLabel(this);
    lblPage->setObjectName(QStringLiteral("lblPage"));
    lblPage->setAccessibleName(QStringLiteral("ページ"));
    cmdPreview = new QPushButton(QStringLiteral("印刷ﾌﾟﾚﾋﾞｭｰ(&V)..."), this);
    cmdPreview->setObjectName(QStringLiteral("cmdPreview"));
    cmdPreview->setAccessibleName(QStringLiteral("印刷ﾌﾟﾚﾋﾞｭｰ"));
    cmdPrint = new QPushButton(QStringLiteral("印刷(&P)..."), this);
    cmdPrint->setObjectName(QStringLiteral("cmdPrint"));
    cmdPrint->setAccessibleName(QStringLiteral("印刷"));
    View = new VerticalView(this);
    for (QPushButton *b : {cmdZoomOut, cmdZoomIn, cmdPreview, cmdPrint})
        b->setAutoDefault(false);

    auto *bar = new QHBoxLayout;
    bar->addWidget(styleLabel);
    bar->addWidget(cmbStyle);
    bar->addWidget(cmdZoomOut);
    bar->addWidget(cmdZoomIn);
    bar->addWidget(lblPage);
    bar->addStretch(1);
    bar->addWidget(cmdPreview);
    bar->addWidget(cmdPrint);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(bar);
    layout->addWidget(View, 1);
    setFocusProxy(View);

    auto *zoomIn = new QAction(this);
    zoomIn->setShortcuts(QKeySequence::ZoomIn);
    auto *zoomOut = new QAction(this);
    zoomOut->setShortcuts(QKeySequence::ZoomOut);
    addAction(zoomIn);
    addAction(zoomOut);
    connect(zoomIn, &QAction::triggered, this, [this] { SetZoom(Zoom() * 1.25); });
    connect(zoomOut, &QAction::triggered, this, [this] { SetZoom(Zoom() * 0.8); });
    connect(cmdZoomIn, &QPushButton::clicked, this, [this] { SetZoom(Zoom() * 1.25); });
    connect(cmdZoomOut, &QPushButton::clicked, this, [this] { SetZoom(Zoom() * 0.8); });
    // The style chosen last time; 便箋 until one is chosen.
    if (store().value(QLatin1String(kStyleKey)).toString() == QLatin1String("manuscript"))
        cmbStyle->setCurrentIndex(1);
    connect(cmbStyle, &QComboBox::currentIndexChanged, this, [this](int index) {
        store().setValue(QLatin1String(kStyleKey), index == 1 ? QStringLiteral("manuscript") : QStringLiteral("letter"));
        schedule();
    });
    connect(cmdPrint, &QPushButton::clicked, this, &frmVertical::cmdPrint_Click);
    connect(cmdPreview, &QPushButton::clicked, this, &frmVertical::cmdPreview_Click);
    connect(View, &VerticalView::PageChanged, this, &frmVertical::showPageNumber);
    showPageNumber();
}

frmVertical::~frmVertical()
{
    // A layout still being made refers to nothing of ours, but its result is posted to us.
    m_worker.waitForDone();
}

void frmVertical::Follow(const QString &title, const QFont &font, std::function<QString()> text)
{
    SetTitle(title);
    m_font = font;
    m_text = std::move(text);
    schedule();
}

void frmVertical::SetTitle(const QString &title)
{
    setWindowTitle(QStringLiteral("縦書き - %1").arg(title));
}

void frmVertical::SetFont(const QFont &font)
{
    if (font == m_font)
        return;
    // A letter's cells are of the font's size: the columns change.
    m_font = font;
    schedule();
}

void frmVertical::TextChanged()
{
    schedule();
}

VerticalLayout::Style frmVertical::Style() const
{
    return cmbStyle->currentIndex() == 1 ? VerticalLayout::Style::Manuscript : VerticalLayout::Style::Letter;
}

void frmVertical::SetStyle(VerticalLayout::Style style)
{
    cmbStyle->setCurrentIndex(style == VerticalLayout::Style::Manuscript ? 1 : 0);
}

int frmVertical::Page() const
{
    return View->Page();
}

int frmVertical::PageCount() const
{
    return View->PageCount();
}

void frmVertical::SetPage(int page)
{
    View->SetPage(page);
}

qreal frmVertical::Zoom() const
{
    return View->Zoom();
}

void frmVertical::SetZoom(qreal zoom)
{
    View->SetZoom(zoom);
}

void frmVertical::schedule()
{
    if (m_scheduled)
        return;
    m_scheduled = true;
    QTimer::singleShot(0, this, &frmVertical::layNow);
}

void frmVertical::showEvent(QShowEvent *event)
{
    // Changes made while hidden were not laid out.
    schedule();
    QWidget::showEvent(event);
}

void frmVertical::layNow()
{
    m_scheduled = false;
    // Hidden, it does no work; it lays out again when shown.
    if (!m_text || !isVisible())
        return;
    if (m_working) {
        m_again = true;
        return;
    }
    if (m_laidText.size() >= kWorkerLength && m_lastLongCopy.isValid()
        && m_lastLongCopy.elapsed() < kLongTextPauseMs) {
        m_scheduled = true;
        QTimer::singleShot(int(kLongTextPauseMs - m_lastLongCopy.elapsed()), this, &frmVertical::layNow);
        return;
    }
    const QString text = m_text();
    const VerticalLayout::Style style = Style();
    const VerticalPage sheet(VerticalBody(m_paper), VerticalEm(m_font), style);
    const VerticalLayout::Geometry geometry = sheet.Geometry();
    if (text.size() < kWorkerLength) {
        showLayout(std::make_shared<const VerticalLayout>(text, style, geometry), text);
        return;
    }
    m_working = true;
    m_lastLongCopy.start();
    m_worker.start([this, text, style, geometry] {
        auto layout = std::make_shared<const VerticalLayout>(text, style, geometry);
        QMetaObject::invokeMethod(
            this,
            [this, layout, text] {
                m_working = false;
                showLayout(layout, text);
                if (m_again) {
                    m_again = false;
                    schedule();
                }
            },
            Qt::QueuedConnection);
    });
}

void frmVertical::showLayout(std::shared_ptr<const VerticalLayout> layout, const QString &text)
{
    if (layout->StyleUsed() != Style()) {
        // The style changed while it was made.
        schedule();
        return;
    }
    const QPageLayout page(m_paper.size, m_paper.orientation, m_paper.marginsMm, QPageLayout::Millimeter);
    const QRectF paper = page.fullRect(QPageLayout::Point);
    const QRectF body = page.paintRect(QPageLayout::Point);
    const VerticalPage sheet(body.size(), VerticalEm(m_font), layout->StyleUsed());
    m_layout = std::move(layout);
    m_laidText = text;
    View->SetPages(m_layout, text, sheet, paper.size(), body.topLeft(), m_font);
    showPageNumber();
    emit LaidOut();
}

void frmVertical::showPageNumber()
{
    lblPage->setText(QStringLiteral("%1 / %2 ページ").arg(PageCount() ? Page() + 1 : 0).arg(PageCount()));
}

void frmVertical::SetPrintDialog(bool on)
{
    m_printDialog = on;
    // The printer's own paper is asked for only when a print or preview is asked for, once the
    // print server has answered: asking a silent one here would hold the window.
    if (!on)
        setPaper(Paper());
}

void frmVertical::setPaper(const Paper &paper)
{
    if (paper.size.isEquivalentTo(m_paper.size) && paper.orientation == m_paper.orientation
        && paper.marginsMm == m_paper.marginsMm)
        return;
    m_paper = paper;
    schedule();
}

void frmVertical::cmdPrint_Click()
{
    const QString text = m_text ? m_text() : QString();
    const VerticalLayout::Style style = Style();
    const QFont font = m_font;
    if (!m_printDialog) {
        RunPrintJob(m_services, [text, font, style, paper = m_paper](WorkProgress &progress) {
            return PrintVerticalToDefaultPrinter(text, font, style, paper, &progress);
        });
        return;
    }
    const QPointer<frmVertical> held(this);
    if (!PrintServerAnswers(m_services) || !held)
        return;
    // The system's default printer, on its default paper, as the document's print dialog starts.
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(QStringLiteral("Veltrin"));
    if (!ChoosePrinter(m_services, printer, false) || !held)
        return;
    // The window shows the pages on the paper chosen.
    setPaper(PaperOf(printer));
    RunPrintJob(m_services, [text, font, style, target = PrintTarget::From(printer)](WorkProgress &progress) {
        return PrintVerticalAsChosen(target, text, font, style, &progress);
    });
}

void frmVertical::cmdPreview_Click()
{
    // The toolkit's preview asks the print server itself and would wait on a silent one for
    // minutes: it is shown only once the server answers (or is plainly not there).
    const QPointer<frmVertical> held(this);
    if (!PrintServerAnswers(m_services) || !held)
        return;
    const QString text = m_text ? m_text() : QString();
    const VerticalLayout::Style style = Style();
    const QFont font = m_font;
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(QStringLiteral("Veltrin"));
    // The paper the next print would use: JIS B5, or with the dialog the default printer's own.
    if (m_printDialog)
        setPaper(PaperOf(printer));
    const Paper paper = m_paper;
    PageLayout(QString(), font, paper).ApplyTo(printer);
    QPrintPreviewDialog dialog(&printer, this);
    dialog.setObjectName(QStringLiteral("dlgVerticalPreview"));
    dialog.setAccessibleName(QStringLiteral("縦書きの印刷ﾌﾟﾚﾋﾞｭｰ"));
    std::optional<PrintTarget> chosen;
    connect(&dialog, &QPrintPreviewDialog::paintRequested, this, [&](QPrinter *target) {
        // The preview draws into pictures of its own; anything else is the print from the
        // preview, which goes the way every print goes, once the preview has closed.
        if (target->paintEngine() && target->paintEngine()->type() == QPaintEngine::Picture) {
            m_services.SetBusyPointer(true);
            DrawVertical(*target, text, font, style);
            m_services.SetBusyPointer(false);
        } else {
            chosen = PrintTarget::From(*target);
        }
    });
    m_services.ShowModal(dialog);
    if (!chosen || !held)
        return;
    RunPrintJob(m_services, [text, font, style, target = *chosen](WorkProgress &progress) {
        return PrintVerticalAsChosen(target, text, font, style, &progress);
    });
}
