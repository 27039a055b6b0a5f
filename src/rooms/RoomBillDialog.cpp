/*
 * Shows a guest bill as HTML and offers preview, print and PDF export in one of two modes. Bound
 * to a live RoomCheckOut, the view follows billChanged and "结账" settles; holding a stored copy,
 * settling is hidden. bill() picks the source, and every output renders that same bill through
 * GuestBill.
 */
#include "rooms/RoomBillDialog.h"

#include "core/Dialogs.h"
#include "core/OutputTarget.h"
#include "rooms/RoomDesk.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

RoomBillDialog::RoomBillDialog(RoomCheckOut &checkOut, QWidget *parent) : QDialog(parent), m_checkOut(&checkOut)
{
    build();
    setWindowTitle(QStringLiteral("退房 %1").arg(checkOut.bill().rooms.join(QStringLiteral(" → "))));
    connect(&checkOut, &RoomCheckOut::billChanged, this, &RoomBillDialog::showBill);
    // Success disables "结账" and closes with accept; a failed finish re-enables it.
    connect(&checkOut, &RoomCheckOut::finished, this, [this](bool ok) {
        m_settle->setEnabled(!ok);
        if (ok)
            accept();
    });
    connect(m_settle, &QPushButton::clicked, this, [this] {
        // Settles with the version recorded when the bill was last shown, tying the request to
        // what is on screen; the button is disabled only when settle returns true.
        if (m_checkOut->settle(m_shownVersion))
            m_settle->setEnabled(false);
    });
}

RoomBillDialog::RoomBillDialog(const GuestBill &bill, QWidget *parent) : QDialog(parent), m_stored(bill)
{
    build();
    setWindowTitle(QStringLiteral("历史账单"));
    m_settle->hide();
}

const GuestBill &RoomBillDialog::bill() const
{
    return m_checkOut ? m_checkOut->bill() : m_stored;
}

void RoomBillDialog::build()
{
    setObjectName(QStringLiteral("RoomBillDialog"));
    m_view = new QTextBrowser(this);
    m_view->setObjectName(QStringLiteral("BillView"));
    m_preview = new QPushButton(QStringLiteral("打印预览"), this);
    m_preview->setObjectName(QStringLiteral("ButtonPreview"));
    m_print = new QPushButton(QStringLiteral("打印"), this);
    m_print->setObjectName(QStringLiteral("ButtonPrint"));
    m_pdf = new QPushButton(QStringLiteral("PDF"), this);
    m_pdf->setObjectName(QStringLiteral("ButtonPdf"));
    m_settle = new QPushButton(QStringLiteral("结账"), this);
    m_settle->setObjectName(QStringLiteral("ButtonSettle"));
    m_close = new QPushButton(QStringLiteral("关闭"), this);
    m_close->setObjectName(QStringLiteral("ButtonClose"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_preview);
    buttons->addWidget(m_print);
    buttons->addWidget(m_pdf);
    buttons->addStretch(1);
    buttons->addWidget(m_settle);
    buttons->addWidget(m_close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_view, 1);
    layout->addLayout(buttons);
    connect(m_preview, &QPushButton::clicked, this, &RoomBillDialog::printPreview);
    connect(m_print, &QPushButton::clicked, this, &RoomBillDialog::print);
    connect(m_pdf, &QPushButton::clicked, this, &RoomBillDialog::savePdf);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    resize(680, 620);
    // Runs last, once m_view exists; in check-out mode it also records the bill's version, since
    // m_checkOut was set before build.
    showBill();
}

void RoomBillDialog::showBill()
{
    if (m_checkOut)
        m_shownVersion = m_checkOut->version();
    m_view->setHtml(bill().html());
}

void RoomBillDialog::printPreview()
{
    QPrinter printer(QPrinter::HighResolution);
    QPrintPreviewDialog preview(&printer, this);
    // The preview can ask for repaints several times; the lambda holds its own copy, so every
    // repaint draws the bill as it was when the preview opened, even if the check-out changes it
    // meanwhile.
    const GuestBill shown = bill();
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [shown](QPrinter *p) { shown.print(*p); });
    preview.exec();
}

void RoomBillDialog::print()
{
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() == QDialog::Accepted)
        bill().print(printer);
}

void RoomBillDialog::savePdf()
{
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("保存账单"), QString(),
                                                      QStringLiteral("PDF (*.pdf)"));
    // An empty path means the file dialog was cancelled, and nothing is written.
    if (path.isEmpty())
        return;
    const QString error = bill().writePdf(path);
    // Only a failure is reported; success shows nothing.
    if (!error.isEmpty())
        ShowText(QStringLiteral("导出失败：") + error);
}
