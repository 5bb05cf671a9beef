#pragma once
// A dialog presenter that records every message instead of showing it and
// answers with the first button; installed for its lifetime.

#include "toolkit/Dialogs.h"

#include <QStringList>

namespace testsupport {

class RecordingPresenter : public toolkit::DialogPresenter {
public:
    RecordingPresenter() { toolkit::setDialogPresenter(this); }
    ~RecordingPresenter() override { toolkit::setDialogPresenter(nullptr); }
    int show(toolkit::DialogKind, const QString&, const QString& text, const QStringList&) override
    {
        shown << text;
        return 0;
    }
    void balloon(const QString&, const QString&, QWidget*, const QPoint&) override {}
    QStringList shown;
};

} // namespace testsupport
