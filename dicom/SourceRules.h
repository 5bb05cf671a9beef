#pragma once
// Rules both DICOM sources share: which objects may be shown (the journal's
// SOP-class and modality tables) and which Patient IDs may be asked for.

#include <QSet>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <memory>

class IDicomDataSet;

namespace dicom {

// An object passes when its SOP Class UID is a row of DICOMSOPCLASSES and,
// when it names a modality, that modality is a row of DICOMMODALITIES. A
// query answer without a SOP Class UID (archives need not return it) is
// judged by its modality alone; a fetched object always names its class.
class SopClassFilter {
public:
    SopClassFilter(QSet<QString> sopClasses, QSet<QString> modalities);

    // Read once per journal connection and kept for the program's life;
    // raises dicom::DicomError when a table cannot be read.
    static std::shared_ptr<const SopClassFilter> ForConnection(const QSqlDatabase& journal);

    bool Passes(const QString& sopClassUid, const QString& modality) const;
    bool Passes(const IDicomDataSet& object) const;
    // The modality part alone, for a series that names no SOP class.
    bool ModalityPasses(const QString& modality) const;
    // The SOP classes, sorted: the storage classes a C-GET offers to take.
    QStringList SopClasses() const;

private:
    QSet<QString> sopClasses_;
    QSet<QString> modalities_;
};

// Raises dicom::DicomError when `patientId` cannot be asked for: an empty
// one, or one with the wildcards * and ? or the value separator \, would
// match every patient of the archive.
void CheckQueryPatientId(const QString& patientId);

// Whether an answer belongs to the patient asked for: its Patient ID is the
// asked text (blanks around it aside). Archives match more loosely than that.
bool IsAskedPatient(const IDicomDataSet& object, const QString& patientId);

} // namespace dicom
