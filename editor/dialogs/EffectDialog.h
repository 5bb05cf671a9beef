#pragma once
// What the effect dialogs share: the source they were given, the commit
// handler the editor sets, the "Verkställ" and "Stäng" buttons, and the
// busy cursor and progress panel around a run on the whole picture.

#include "editor/effects/EffectTypes.h"

#include <QDialog>
#include <QImage>

#include <functional>
#include <optional>

class QHBoxLayout;
class QPushButton;
class QVBoxLayout;

namespace editor {

class TPreviewPanel;

// sender, the result (the receiver copies it), whether it is a change.
using CommitHandler = std::function<void(QObject* sender, const QImage& bitmap, bool changed)>;

class TEffectDialog : public QDialog {
    Q_OBJECT
public:
    explicit TEffectDialog(QWidget* parent = nullptr);

    void SetOnCommitChange(CommitHandler handler) { m_commit = std::move(handler); }
    // A 24-bit copy of the picture to work on.
    virtual void SetSource(const QImage& bitmap);
    const QImage& Source() const { return m_source; }
    // The last result handed to the commit handler.
    const QImage& ResultBitmap() const { return m_result; }

    QPushButton* ApplyButton() const { return m_apply; }
    // The excerpt and its preview; null for the dialogs without one.
    TPreviewPanel* PreviewPanel() const { return m_panel; }
    QPushButton* CloseButton() const { return m_close; }

    // The effect as the controls say, on any 24-bit picture: the preview
    // runs it on the excerpt, "Verkställ" on the whole source.
    virtual QImage Compute(const QImage& src, const effects::Progress& progress) const = 0;

protected:
    // Lays out the dialog's own controls above the button row.
    QVBoxLayout* Body() const { return m_body; }
    QHBoxLayout* ButtonRow() const { return m_buttons; }
    // A button before "Verkställ".
    QPushButton* AddButton(const QString& text);
    void Commit(const QImage& bitmap, bool changed);
    // Runs Compute on the whole source under the busy cursor (and the
    // progress panel when asked) and commits the result; errors are shown.
    virtual void Apply();
    bool m_useProgressPanel = false;
    // Recomputes the preview from the excerpt (dialogs with a panel).
    void RefreshPreview();
    TPreviewPanel* m_panel = nullptr;
    QImage m_source, m_result;

private:
    CommitHandler m_commit;
    QVBoxLayout* m_body;
    QHBoxLayout* m_buttons;
    QPushButton* m_apply;
    QPushButton* m_close;
};

// Shows the busy cursor for as long as it lives.
class BusyCursor {
public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

QString Tr(const char* text);

} // namespace editor
