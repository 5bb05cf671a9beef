/*
 * Runs the modal object input box: a prompt label above an editable combo whose first item is the
 * default text, followed by the journal's template texts for the given type. ObjektinputBox fills
 * a new form, hands it to the test runner when one is set and otherwise to exec(). It returns the
 * combo text only when the dialog is accepted. The runner is one file-wide pointer shared by every
 * call.
 */
#include "editor/annotations/ObjectInputBox.h"

#include "editor/annotations/Stamps.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace editor::annotations {

namespace {
// Null means the dialog runs modally through exec().
ObjectInputRunner g_runner = nullptr;
}

TfrmObjektInputBox::TfrmObjektInputBox(QWidget* parent) : QDialog(parent)
{
    auto* layout = new QVBoxLayout(this);
    m_prompt = new QLabel(this);
    m_combo = new QComboBox(this);
    m_combo->setEditable(true);
    // Typed text is not added to the list, but currentText() still returns it.
    m_combo->setInsertPolicy(QComboBox::NoInsert);
    m_combo->setMinimumWidth(300);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(QStringLiteral("Avbryt"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(m_prompt);
    layout->addWidget(m_combo);
    layout->addWidget(buttons);
}

QString ObjektinputBox(const QSqlDatabase& journal, int templateType, const QString& caption,
                       const QString& defaultText, const QString& prompt)
{
    TfrmObjektInputBox form;
    form.setWindowTitle(caption);
    form.Prompt()->setText(prompt);
    form.Combo()->addItem(defaultText);
    form.Combo()->addItems(TemplateTexts(journal, templateType));
    // Index 0 is the default text added first, so the combo opens showing it.
    form.Combo()->setCurrentIndex(0);
    const int result = g_runner ? g_runner(form) : form.exec();
    // Any result other than Accepted, including whatever a runner returns, gives back the default
    // text.
    return result == QDialog::Accepted ? form.Combo()->currentText() : defaultText;
}

void setObjectInputRunner(ObjectInputRunner runner)
{
    g_runner = runner;
}

} // namespace editor::annotations
