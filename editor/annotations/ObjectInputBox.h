#pragma once
// The object input box: a text for a stamp or a measurement label, typed or
// chosen among the journal's proposals for that kind of object.

#include <QDialog>
#include <QSqlDatabase>

class QComboBox;
class QLabel;

namespace editor::annotations {

class TfrmObjektInputBox : public QDialog {
    Q_OBJECT
public:
    explicit TfrmObjektInputBox(QWidget* parent = nullptr);
    QComboBox* Combo() const { return m_combo; }
    QLabel* Prompt() const { return m_prompt; }

private:
    QComboBox* m_combo;
    QLabel* m_prompt;
};

// The combo's text when the user presses OK, else `defaultText`.
QString ObjektinputBox(const QSqlDatabase& journal, int templateType, const QString& caption,
                       const QString& defaultText, const QString& prompt);

// Lets a test answer the box: called with the filled form instead of running
// it modally; returns the dialog result. Null restores exec().
using ObjectInputRunner = int (*)(TfrmObjektInputBox& form);
void setObjectInputRunner(ObjectInputRunner runner);

} // namespace editor::annotations
