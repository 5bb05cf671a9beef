/*
 * Provides the base of the effect dialogs: the dialog's own body above a button row that ends in
 * Verkställ and Stäng, plus the commit callback. Compute runs in two ways: on the panel's excerpt
 * for the preview, and on the whole 24-bit source for Verkställ. The busy cursor and progress
 * panel are held by scoped objects, so they are undone however Compute leaves.
 */
#include "editor/dialogs/EffectDialog.h"

#include "editor/dialogs/PreviewPanel.h"
#include "editor/effects/EffectProgress.h"
#include "toolkit/Dialogs.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace editor {

QString Tr(const char* text) { return toolkit::Translate(QString::fromUtf8(text)); }

BusyCursor::BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
BusyCursor::~BusyCursor() { QApplication::restoreOverrideCursor(); }

namespace {

// Hides the progress panel on every way out.
struct ProgressPanel {
    explicit ProgressPanel(QWidget* owner)
    {
        // The caption is set only when ShowEffectProgress returns a panel; the destructor hides it
        // either way, also when Compute throws.
        if (auto* panel = effects::ShowEffectProgress(owner, 200, 100))
            panel->setCaption(Tr("Bearbetar bilden, vänta..."));
    }
    ~ProgressPanel() { effects::HideEffectProgress(); }
};

} // namespace

TEffectDialog::TEffectDialog(QWidget* parent) : QDialog(parent)
{
    auto* outer = new QVBoxLayout(this);
    m_body = new QVBoxLayout;
    outer->addLayout(m_body, 1);
    m_buttons = new QHBoxLayout;
    m_buttons->addStretch(1);
    outer->addLayout(m_buttons);
    m_apply = new QPushButton(Tr("Verkställ"), this);
    m_close = new QPushButton(Tr("Stäng"), this);
    for (QPushButton* b : {m_apply, m_close}) {
        b->setAutoDefault(false);
        m_buttons->addWidget(b);
    }
    connect(m_apply, &QPushButton::clicked, this, [this] { Apply(); });
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    toolkit::PrepareForm(this);
}

QPushButton* TEffectDialog::AddButton(const QString& text)
{
    auto* b = new QPushButton(text, this);
    b->setAutoDefault(false);
    // Verkställ and Stäng are always the last two items, so new buttons go right before them; e.g.
    // the first one is inserted at 1, after the stretch.
    m_buttons->insertWidget(m_buttons->count() - 2, b);
    return b;
}

void TEffectDialog::SetSource(const QImage& bitmap)
{
    // Every effect gets one 24-bit format, whatever the caller passed.
    m_source = bitmap.convertToFormat(QImage::Format_BGR888);
    if (m_panel)
        m_panel->SetSourceBitmap(m_source);
}

void TEffectDialog::Commit(const QImage& bitmap, bool changed)
{
    if (m_commit)
        m_commit(this, bitmap, changed);
}

void TEffectDialog::Apply()
{
    if (m_source.isNull())
        return;
    try {
        QImage result;
        {
            // The enclosing scope ends the busy cursor and progress panel before the result is
            // committed or an error shown.
            BusyCursor busy;
            std::optional<ProgressPanel> progress;
            if (m_useProgressPanel)
                progress.emplace(this);
            result = Compute(m_source, m_useProgressPanel ? effects::Progress(effects::EffectProgress) : effects::Progress());
        }
        if (result.isNull())
            return;
        m_result = result;
        Commit(m_result, true);
    } catch (const std::exception& e) {
        toolkit::ShowError(QString::fromLocal8Bit(e.what()));
    }
}

void TEffectDialog::RefreshPreview()
{
    if (!m_panel || m_panel->Excerpt().isNull())
        return;
    try {
        m_panel->SetPreview(Compute(m_panel->Excerpt(), {}));
    } catch (const std::exception& e) {
        toolkit::ShowError(QString::fromLocal8Bit(e.what()));
    }
}

} // namespace editor
