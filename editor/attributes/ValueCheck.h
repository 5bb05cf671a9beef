#pragma once
// Whether a typed text may become an attribute's value: its dictionary VR and
// multiplicity, the object's character set and the length limits. Checked
// before anything is written, so a refused value never reaches the object.

#include <QByteArray>
#include <QString>

namespace editor {

// Empty when `value` is valid for (group, element) in an object whose
// Specific Character Set is `charset`; otherwise why not, for the user.
QString AttributeValueProblem(int group, int element, const QString& value, const QByteArray& charset);

} // namespace editor
