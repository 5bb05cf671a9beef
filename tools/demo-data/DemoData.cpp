/*
 * Builds a complete demo site in one folder: a journal SQLite database, a Q7 SQLite database,
 * picture and DICOM files, a Journal.udl data link and an odbc.ini entry. MakeDemoData draws a
 * fixed list of people with makePeople and hands the same vector to writeJournal and then writeQ7,
 * each run through withSqlite. Each Person's flags decide which database holds them and how the
 * two disagree, so the floater meets missing patients, moved addresses and lookalike numbers. Each
 * database is filled inside one transaction that is rolled back on the first failure.
 * WriteDemoSettings afterwards points the program's settings at the folder's Journal.udl and
 * stores the Q7 login.
 */
#include "DemoData.h"

#include "DemoDicom.h"

#include "app/database/JournalSchema.h"
#include "toolkit/core/Settings.h"
#include "toolkit/db/SettingsCipher.h"
#include "toolkit/db/SqlConnections.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariantList>

#include <algorithm>
#include <cstdint>
#include <functional>

namespace demo {

namespace {

// A fixed generator, so the data do not depend on the library's distributions.
class Rng {
public:
    // The seed must be nonzero: a xorshift state of zero stays zero, and next() would then return
    // 0 forever.
    explicit Rng(std::uint64_t seed) : s_(seed) {}
    // A 64-bit xorshift step with shifts 13, 7 and 17; the result is bits 11 to 42 of the new
    // state, cut to 32 bits.
    std::uint32_t next()
    {
        s_ ^= s_ << 13;
        s_ ^= s_ >> 7;
        s_ ^= s_ << 17;
        return std::uint32_t(s_ >> 11);
    }
    // n must be positive, since n = 0 divides by zero. The result lies in 0..n-1, so 1 + below(12)
    // gives a month from 1 to 12.
    int below(int n) { return int(next() % std::uint32_t(n)); }
    // N is taken from the array type, so a list can grow without a count being edited anywhere.
    template <std::size_t N> const char* pick(const char* const (&list)[N]) { return list[below(int(N))]; }

private:
    std::uint64_t s_;
};

// The names are turned into QString with fromUtf8 at each pick, so this source must stay UTF-8 for
// å, ä, ö and é to come through.
const char* const kForenames[] = {"Anna", "Erik", "Maria", "Lars", "Karin", "Johan", "Sara", "Per",
                                  "Elin", "Nils", "Ingrid", "Olof", "Åsa", "Björn", "Märta", "Göran",
                                  "Linnéa", "Ulf", "Sofia", "Mikael", "Birgitta", "Henrik", "Ebba", "Kjell"};
// The journal insert cuts surnames to 40 characters; the longest name here has 30.
const char* const kSurnames[] = {"Andersson", "Johansson", "Karlsson", "Nilsson", "Eriksson", "Larsson",
                                 "Olsson", "Persson", "Svensson", "Gustafsson", "Pettersson", "Lindström",
                                 "Åberg", "Öberg", "Lundqvist", "Bergström", "Sjöberg", "Holmgren",
                                 "Wallenberg-Östlund-Fredriksson"};
const char* const kStreets[] = {"Storgatan", "Kyrkogatan", "Skolvägen", "Björkvägen", "Ängsvägen",
                                "Drottninggatan", "Sjövägen", "Östra Långgatan", "Hamngatan"};
// Postcodes come both as five digits and with a space. The journal insert adds the space to
// five-digit codes, while Q7 stores them as written here.
const struct { const char* town; const char* code; } kTowns[] = {
    {"Göteborg", "41301"}, {"Borås", "50330"}, {"Alingsås", "441 30"}, {"Kungälv", "44230"},
    {"Mölndal", "431 30"}, {"Uddevalla", "45130"}, {"Lerum", "44330"}};

// Luhn check digit over the ten-digit form's first nine digits.
int checkDigit(const QString& nine)
{
    int sum = 0;
    for (int i = 0; i < 9; ++i) {
        // Even positions weigh 2 and odd ones 1. A doubled digit above 9 has its digits summed by
        // subtracting 9, so 8 * 2 = 16 counts as 7.
        int d = nine[i].digitValue() * (i % 2 == 0 ? 2 : 1);
        sum += d > 9 ? d - 9 : d;
    }
    // For "450315123" the weighted digits 8, 5, 0, 3, 2, 5, 2, 2, 6 sum to 33, so the result is 7.
    // The outer % 10 turns a sum ending in 0 into 0 rather than 10.
    return (10 - sum % 10) % 10;
}

// One generated individual. The flags decide whether the journal, Q7 or both hold them, and
// whether Q7 also keeps an ended address.
struct Person {
    int patientnr = 0;
    // The journal stores this with a hyphen via hyphenated(); Q7 stores it exactly as here.
    QString ssn; // 12 digits
    QString forename, surname, title, street, town, postcode, phone;
    QDate birth;
    QString gender; // "F" or "M"
    bool inJournal = true, inQ7 = true, movedInQ7 = false;
};

// "194503151237" becomes "19450315-1237".
QString hyphenated(const QString& ssn) { return ssn.left(8) + u'-' + ssn.mid(8); }

// Binds values to the ? placeholders in list order. error must not be null. A prepare failure
// reports only the driver's text, while an execution failure also appends the SQL in brackets.
bool exec(QSqlQuery& q, const QString& sql, const QVariantList& values, QString* error)
{
    if (!q.prepare(sql)) {
        *error = toolkit::ErrorText(q.lastError());
        return false;
    }
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (!q.exec()) {
        *error = toolkit::ErrorText(q.lastError()) + QStringLiteral(" (") + sql + u')';
        return false;
    }
    return true;
}

std::vector<Person> makePeople(int count)
{
    // A fixed seed, so the same count always yields the same people and numbers.
    Rng rng(20261211);
    std::vector<Person> people;
    for (int i = 0; i < count; ++i) {
        Person p;
        p.patientnr = 1000 + i;
        p.gender = rng.below(2) ? QStringLiteral("F") : QStringLiteral("M");
        // Birth years run from 1925 to 2019, and days stop at 28 so that every month gives a valid
        // date.
        p.birth = QDate(1925 + rng.below(95), 1 + rng.below(12), 1 + rng.below(28));
        // Every fiftieth person, starting with index 11, gets a twin.
        const bool hasTwin = i % 50 == 11;
        if (hasTwin)
            p.birth = QDate(1915 + i % 10, p.birth.month(), p.birth.day());
        int day = p.birth.day();
        // For example, i = 7 turns day 15 into 75. The birth date keeps the real day; only the
        // number carries the +60.
        if (i % 41 == 7)
            day += 60; // a coordination number
        // rng.below(1000) gives the serial; PersonalNumber pads it to three digits and appends the
        // check digit.
        p.ssn = PersonalNumber(p.birth.year(), p.birth.month(), day, rng.below(1000));
        p.forename = QString::fromUtf8(rng.pick(kForenames));
        p.surname = QString::fromUtf8(rng.pick(kSurnames));
        p.title = i % 17 == 0 ? QStringLiteral("Dr") : QString();
        p.street = QString::fromUtf8(rng.pick(kStreets)) + u' ' + QString::number(1 + rng.below(90));
        const auto& t = kTowns[rng.below(int(std::size(kTowns)))];
        p.town = QString::fromUtf8(t.town);
        p.postcode = QString::fromUtf8(t.code);
        // Every thirteenth person has no telephone number.
        p.phone = i % 13 == 0 ? QString() : QStringLiteral("031-%1").arg(100000 + rng.below(900000));
        p.inQ7 = i % 29 != 3;          // a few the journal has but Q7 lacks
        p.inJournal = i % 10 != 9;     // Q7 patients not yet in the journal
        p.movedInQ7 = i % 7 == 2;      // address changed in Q7 since the last sync
        // The original is pushed first, so the twin follows directly behind it in the vector.
        people.push_back(p);
        // Someone born a century later with the same ten-digit form.
        if (hasTwin) {
            Person twin = p;
            // Zero is only a placeholder; the loop after generation gives every person a number.
            twin.patientnr = 0;
            twin.birth = p.birth.addYears(100);
            // "19" + 1 gives "20", and the last ten digits stay the same. Because the check digit
            // covers only those ten digits, the twin's number is valid too.
            twin.ssn = QString::number(p.ssn.left(2).toInt() + 1) + p.ssn.mid(2);
            twin.forename = QString::fromUtf8(rng.pick(kForenames));
            people.push_back(twin);
        }
    }
    // Numbering is by position, so after the first twin each later person sits one place further
    // on. writeJournal's index = patientnr - 1000 is therefore that position, which can differ
    // from the i used for the flags above.
    int next = 1000;
    for (Person& p : people)
        p.patientnr = next++;
    return people;
}

// suffix names the file extension and format the QImage::save format. bildflik goes into BILDFLIK,
// and 1 + bildflik goes into KATEGORI. make draws the image only when it is called.
struct EditorPicture {
    const char* suffix;
    const char* format;
    int bildflik;
    std::function<QImage()> make;
};

std::vector<EditorPicture> editorPictures()
{
    return {{"jpg", "JPG", 1, [] { return CameraPicture(); }}, {"png", "PNG", 2, [] { return RulerPicture(); }}};
}

// Fills the journal with login, picture, DICOM and dropdown lookup rows, then patients with lock
// rows and pictures, the editor pictures, the DICOM folder source and the field counters. All of
// it happens in one transaction.
bool writeJournal(QSqlDatabase& db, const QString& dir, const std::vector<Person>& people, QString* error)
{
    // Several floaters share the file; with a write-ahead log readers never
    // wait for a writer and writers queue quickly.
    {
        // This runs before the transaction because SQLite cannot change the journal mode while a
        // transaction is open.
        QSqlQuery wal(db);
        if (!wal.exec(QStringLiteral("PRAGMA journal_mode = WAL"))) {
            *error = toolkit::ErrorText(wal.lastError());
            return false;
        }
    }
    if (!app::CreateTables(db, app::JournalSchemaStatements(toolkit::DialectOf(db)), error))
        return false;
    if (!toolkit::BeginTransaction(db, error, true))
        return false;
    QSqlQuery q(db);
    const toolkit::SettingsCipher cipher;
    const QString pictures = QDir(dir).absoluteFilePath(QStringLiteral("bilder/katalog1/"));
    QDir().mkpath(pictures);
    // These are the same two plaintexts, encrypted with the same cipher, that WriteDemoSettings
    // stores as the Q7 login; change them together.
    bool ok = exec(q, QStringLiteral("INSERT INTO TERVALENUSER (KXUSERNAME, KXPASSWORD) VALUES (?, ?)"),
                   {cipher.encrypt(QStringLiteral("tq7")), cipher.encrypt(QStringLiteral("demo"))}, error)
              && exec(q, QStringLiteral("INSERT INTO PATBILDKATALOG (BILDKATALOG, BESKRIVNING) VALUES (?, ?)"),
                      {1, QStringLiteral("Bilder")}, error);
    // The number is used both as KATNR and as SORTNR, so the categories sort in list order from 1
    // to 5.
    const std::pair<const char*, const char*> categories[] = {
        {"Röntgen", "1"}, {"Foto", "2"}, {"Modeller", "3"}, {"Dokument", "4"}, {"Övrigt", "5"}};
    // ok && short-circuits, so after the first failure no further statement runs and error keeps
    // the first message.
    for (const auto& [name, nr] : categories)
        ok = ok && exec(q, QStringLiteral("INSERT INTO PATBILDKATEGORI (KATNR, KATEGORI, DELETED, SORTNR)"
                                          " VALUES (?, ?, 'F', ?)"),
                        {QString::fromLatin1(nr).toInt(), QString::fromUtf8(name), QString::fromLatin1(nr).toInt()},
                        error);
    const std::pair<const char*, const char*> sopClasses[] = {
        {"Digital Intra-oral X-Ray Image Storage - For Presentation", "1.2.840.10008.5.1.4.1.1.1.3"},
        {"Digital X-Ray Image Storage - For Presentation", "1.2.840.10008.5.1.4.1.1.1.1"},
        {"VL Photographic Image Storage", "1.2.840.10008.5.1.4.1.1.77.1.4"},
        {"Secondary Capture Image Storage", "1.2.840.10008.5.1.4.1.1.7"}};
    // LOPNR runs from 1 to 4 in list order. BILDSERIEHUVUDKAT below refers to these classes by
    // their names.
    int lopnr = 1;
    for (const auto& [name, uid] : sopClasses)
        ok = ok && exec(q, QStringLiteral("INSERT INTO DICOMSOPCLASSES (LOPNR, SOPCLASSNAME, SOPCLASSUID,"
                                          " ALWAYSVISIBLE, BESKRIVNING) VALUES (?, ?, ?, 'T', ?)"),
                        {lopnr++, QString::fromLatin1(name), QString::fromLatin1(uid), QString::fromLatin1(name)},
                        error);
    lopnr = 1;
    // In DICOMMODALITIES, LOPNR 1 is "IO"; the DICOMTAGS rows below use MODALITY 1 for it.
    for (const char* modality : {"IO", "PX", "DX", "XC", "OT"})
        ok = ok && exec(q, QStringLiteral("INSERT INTO DICOMMODALITIES (LOPNR, MODALITY, ALWAYSVISIBLE)"
                                          " VALUES (?, ?, 'T')"),
                        {lopnr++, QString::fromLatin1(modality)}, error);
    // One image series for the image-type chooser, and the attribute rows of
    // intra-oral images (the others show the standard rows).
    ok = ok && exec(q, QStringLiteral("INSERT INTO BILDSERIER (LOPNR, NAMN, BILDSERIETYP) VALUES (1, 'Standard', 1)"), {},
                    error);
    // The kategori values 1, 2 and 4 are the KATNR values of Röntgen, Foto and Dokument above.
    // Each row's INDEXNR equals its LOPNR, and all rows belong to BILDSERIER row 1.
    const std::tuple<const char*, const char*, int, const char*> seriesTypes[] = {
        {"Digital Intra-oral X-Ray Image Storage - For Presentation", "IO", 1, "Bitewing"},
        {"Digital X-Ray Image Storage - For Presentation", "PX", 1, "Panorama"},
        {"VL Photographic Image Storage", "XC", 2, ""},
        {"Secondary Capture Image Storage", "OT", 4, ""}};
    lopnr = 1;
    for (const auto& [sopClass, modality, kategori, study] : seriesTypes) {
        ok = ok && exec(q, QStringLiteral("INSERT INTO BILDSERIEHUVUDKAT (LOPNR, BILDSERIE, SOPCLASS, MODALITY, ANTAL,"
                                          " BILDKAT, STUDYDESCRIPTION, INDEXNR) VALUES (?, 1, ?, ?, 0, ?, ?, ?)"),
                        {lopnr, QString::fromLatin1(sopClass), QString::fromLatin1(modality), kategori,
                         QString::fromLatin1(study), lopnr},
                        error);
        ++lopnr;
    }
    // In DICOM terms these are Study Date (defaulting to %CURRENTDATE%), SOP Class UID, Patient's
    // Name, Patient ID and Study Description. Only the two patient attributes are marked not
    // editable.
    const std::tuple<int, int, const char*, const char*> ioTags[] = {
        {0x0008, 0x0020, "T", "%CURRENTDATE%"}, {0x0008, 0x0016, "T", ""}, {0x0010, 0x0010, "F", ""},
        {0x0010, 0x0020, "F", ""}, {0x0008, 0x1030, "T", ""}};
    lopnr = 1;
    for (const auto& [group, element, editable, def] : ioTags)
        ok = ok && exec(q, QStringLiteral("INSERT INTO DICOMTAGS (LOPNR, STANDARDTAG, MODALITY, GROUPID, ITEMID, EDITABLE,"
                                          " DEFVALUE) VALUES (?, 'T', 1, ?, ?, ?, ?)"),
                        {lopnr++, group, element, QString::fromLatin1(editable), QString::fromLatin1(def)}, error);
    // DEFVALUELOPNR 2 points at "Akut", the second value inserted below.
    ok = ok && exec(q, QStringLiteral("INSERT INTO DROPDOWNDATA (LOPNR, DATAMASK, DROPDOWNTYP, DEFVALUELOPNR)"
                                      " VALUES (1, '', 0, 2)"), {}, error);
    lopnr = 1;
    for (const char* text : {"Ordinarie", "Akut", "Konsultation", "Borttagen"}) {
        // The fourth value, "Borttagen", is stored as inactive.
        const QString active = lopnr == 4 ? QStringLiteral("F") : QStringLiteral("T");
        ok = ok && exec(q, QStringLiteral("INSERT INTO DROPDOWNVALUES (GROUPLOPNR, LOPNR, AKTIV, DROPDOWNTEXT)"
                                          " VALUES (1, ?, ?, ?)"),
                        {lopnr++, active, QString::fromLatin1(text)}, error);
    }

    // This seed is separate from makePeople's, so picture counts and dates do not shift the
    // people's data.
    Rng rng(4711);
    int maxPatient = 0, pictureNr = 1;
    for (const Person& p : people) {
        if (!ok)
            break;
        if (!p.inJournal)
            continue;
        maxPatient = std::max(maxPatient, p.patientnr);
        // For example, index 15 has 15 % 11 = 4, so it is locked. Since 15 % 4 = 3 it is open
        // until a day far ahead, and since 15 % 8 = 7 that is for clinic 2. Index 4 stays locked
        // with no unlock row.
        const int index = p.patientnr - 1000;
        const QString locked = index % 11 == 4 ? QStringLiteral("T") : QStringLiteral("F");
        // The journal takes the hyphenated number, a space in five-digit postcodes ("41301"
        // becomes "413 01"), K or M for gender, and the birth date at midnight.
        ok = exec(q, QStringLiteral("INSERT INTO KUNDER (PATIENTNR, PERSONNR, F_RNAMN, EFTERNAMN, ADRESS, ORT,"
                                    " POSTNR, TEL1, TITEL, FODELSEDAG, KON, PATLOCKED) VALUES"
                                    " (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                  {p.patientnr, hyphenated(p.ssn), p.forename, p.surname.left(40), p.street, p.town,
                   p.postcode.size() == 5 ? p.postcode.left(3) + u' ' + p.postcode.mid(3) : p.postcode,
                   p.phone, p.title, QDateTime(p.birth, QTime(0, 0)),
                   p.gender == u'F' ? QStringLiteral("K") : QStringLiteral("M"), locked},
                  error);
        // Locked patients: some opened for clinic 0 for good, some until a
        // day long past, some until a day far ahead, some for another clinic.
        if (ok && locked == u'T' && index % 4 != 0) {
            const int kind = index % 4;
            // kind 1 gives a null end, meaning open for good; kind 2 gives an end long past; and
            // kind 3 gives one far ahead.
            const QVariant end = kind == 1 ? QVariant(QMetaType(QMetaType::QDateTime))
                                 : kind == 2 ? QVariant(QDateTime(QDate(2020, 1, 31), QTime(23, 59)))
                                             : QVariant(QDateTime(QDate(2099, 12, 31), QTime(23, 59)));
            ok = exec(q, QStringLiteral("INSERT INTO UNLOCKEDKLINIKER (PATIENTNR, KLINIKNR, SLUTDATUM)"
                                        " VALUES (?, ?, ?)"),
                      {p.patientnr, index % 8 == 7 ? 2 : 0, end}, error);
        }
        // Every third position gets from one to five random pictures.
        const int pictures_ = index % 3 == 0 ? 1 + rng.below(5) : 0;
        // pictureNr is shared by all patients and the editor pictures, so LOPNR and file names
        // stay unique. It advances only after a successful insert.
        for (int k = 0; ok && k < pictures_; ++k, ++pictureNr) {
            const int flik = rng.below(5);
            const QString file = QStringLiteral("%1_%2.png").arg(p.patientnr).arg(pictureNr);
            QImage image(64, 48, QImage::Format_RGB32);
            image.fill(QColor::fromHsv((pictureNr * 37) % 360, 120, 220));
            QPainter painter(&image);
            painter.drawRect(4, 4, 55, 39);
            painter.drawLine(4, 4, 59, 43);
            painter.end();
            if (!image.save(pictures + file, "PNG")) {
                *error = QStringLiteral("Kan inte skriva ") + pictures + file;
                ok = false;
                break;
            }
            // 1 + flik maps tabs 0 to 4 onto categories 1 to 5. BILDKATDIR stores the absolute
            // picture folder.
            ok = exec(q, QStringLiteral("INSERT INTO PATBILDER (LOPNR, PATIENTNR, DATUM, BILDNAMN, BILDKATDIR,"
                                        " BILDFLIK, BILDKATALOG, KATEGORI) VALUES (?, ?, ?, ?, ?, ?, 1, ?)"),
                      {pictureNr, p.patientnr, QDate(2015, 1, 1).addDays(rng.below(3600)), file, pictures,
                       flik, 1 + flik},
                      error);
        }
    }
    // The second patient, who has no other pictures, has a full-size camera
    // picture (tab 1) and a ruler photographed at a known resolution (tab 2),
    // for the image editor.
    const int editorPatient = people.at(1).patientnr;
    // people.at(1) throws when fewer than two people exist. Position 1 gets no random pictures
    // because 1 % 3 != 0.
    for (const EditorPicture& picture : editorPictures()) {
        if (!ok)
            break;
        const QString file = QStringLiteral("%1_%2.%3").arg(editorPatient).arg(pictureNr).arg(picture.suffix);
        // Quality 92 is passed for both formats.
        if (!picture.make().save(pictures + file, picture.format, 92)) {
            *error = QStringLiteral("Kan inte skriva ") + pictures + file;
            ok = false;
            break;
        }
        ok = exec(q, QStringLiteral("INSERT INTO PATBILDER (LOPNR, PATIENTNR, DATUM, BILDNAMN, BILDKATDIR,"
                                    " BILDFLIK, BILDKATALOG, KATEGORI) VALUES (?, ?, ?, ?, ?, ?, 1, ?)"),
                  {pictureNr, editorPatient, QDate(2026, 3, 2), file, pictures, picture.bildflik, 1 + picture.bildflik},
                  error);
        ++pictureNr;
    }
    // The DICOM folder source: the patient the demo Q7 shows (or the first
    // one when the site is smaller) has intra-oral and panoramic objects and
    // one the site's tables leave out.
    const QString dicomRoot = QDir(dir).absoluteFilePath(QStringLiteral("dicom/"));
    // Takes the first journal patient, then replaces it with patient 1057 when that one is in the
    // journal.
    const Person* dicomPatient = nullptr;
    for (const Person& p : people)
        if (p.inJournal && (!dicomPatient || p.patientnr == 1057))
            dicomPatient = &p;
    if (ok && dicomPatient) {
        // The hyphenated number serves both as the DICOM patient ID and as the folder name under
        // dicomRoot.
        const QString id = hyphenated(dicomPatient->ssn);
        // The name follows the DICOM person-name order of family name, then ^, then given name.
        DemoDicomPatient patient{dicomPatient->patientnr, id, dicomPatient->surname + u'^' + dicomPatient->forename,
                                 DemoDicomStudy()};
        // This overwrites ok, which was already checked just above.
        ok = WriteDemoDicomObjects(QDir(dicomRoot).filePath(id), patient, error);
        // DICOMDIR holds the root folder, not the patient's subfolder.
        ok = ok && exec(q, QStringLiteral("INSERT INTO DICOMDIRS (LOPNR, SORTIX, SERVERNAMN, AUTOCONNECT, PATIENTIDTYPE,"
                                          " INCLUDEINMOVE, FARG, DOSTORE, INCLUDEINBILDGRUPPERING, INCLUDEINBILDRAPPORT,"
                                          " DICOMDIR, SUBDIRSSTYLE) VALUES (1, 1, ?, 'T', 0, 'T', ?, 'F', 'T', 'T', ?, 1)"),
                        {QStringLiteral("Demo DICOM-mapp"), 0x00A0FFFF, dicomRoot}, error);
    }
    // The Kunder counter gets the highest patient number written to the journal; the other rows
    // are stored with fixed counter values.
    const std::tuple<const char*, const char*, int> counters[] = {
        {"Kunder", "patientnr", maxPatient},
        {"DICOMSETTINGS", "ALLOWFLOATERREADPICS", 1},
        {"FLOATERSETTINGS", "USEQ7FLOATERCONTACTTYPES", 1},
        {"FLOATERSETTINGS", "DISALLOWFLOATERCHANGEPAT", 0},
        {"Q7FLOATERCONTACTTYPES", "TEL1NOT", 1},
        {"Q7FLOATERCONTACTTYPES", "TEL2", 3},
        {"Q7FLOATERCONTACTTYPES", "EMAIL", 6},
        {"BildKatalog", "Standard", 1},
        {"BildSerie", "Standard", 1}};
    for (const auto& [table, field, value] : counters)
        ok = ok && exec(q, QStringLiteral("INSERT INTO FIELDCOUNTERS (TABLENAME, FIELDNAME, COUNTER) VALUES (?, ?, ?)"),
                        {QString::fromLatin1(table), QString::fromLatin1(field), value}, error);
    ok = ok && toolkit::CommitTransaction(db, error);
    // Any failure, including a failed commit, rolls back everything written to this database.
    if (!ok)
        toolkit::RollbackTransaction(db);
    return ok;
}

// Fills Q7 with contact types, then for each person in Q7 a Patient row, a Person row, one or two
// addresses with roles, and up to three contacts. All of it happens in one transaction.
bool writeQ7(QSqlDatabase& db, const std::vector<Person>& people, QString* error)
{
    if (!app::CreateTables(db, app::Q7SchemaStatements(), error) || !toolkit::BeginTransaction(db, error, true))
        return false;
    QSqlQuery q(db);
    bool ok = true;
    // Type IDs 1, 2, 3 and 6 are the ones the contact loop below picks from; SortOrder sets their
    // display order separately.
    const std::tuple<int, const char*, int> types[] = {{1, "Mobil", 1}, {2, "Fax", 4}, {3, "Arbete", 2}, {6, "E-post", 3}};
    for (const auto& [id, text, order] : types)
        ok = ok && exec(q, QStringLiteral("INSERT INTO ContactType (Type_ID, Description, SortOrder) VALUES (?, ?, ?)"),
                        {id, QString::fromLatin1(text), order}, error);
    Rng rng(1911);
    int personId = 1, addressId = 1, contactId = 1;
    for (const Person& p : people) {
        if (!ok)
            break;
        if (!p.inQ7)
            continue;
        // Person_ID counts only the people in Q7, so it is unrelated to the journal's PATIENTNR.
        const int id = personId++;
        // About one in six genders is stored in lower case. SSN is stored without a hyphen.
        ok = exec(q, QStringLiteral("INSERT INTO Patient (Person_ID, Clinic_ID, Area_ID, DateOfBirth, Gender, SSN)"
                                    " VALUES (?, 1, 1, ?, ?, ?)"),
                  {id, QDateTime(p.birth, QTime(0, 0)), rng.below(6) == 0 ? p.gender.toLower() : p.gender, p.ssn},
                  error)
             && exec(q, QStringLiteral("INSERT INTO Person (Person_ID, Clinic_ID, Area_ID, Title, Forename1, Surname)"
                                       " VALUES (?, 1, 1, ?, ?, ?)"),
                     {id, p.title, p.forename, p.surname}, error);
        // The address Q7 has now, and for those who moved the one it ended.
        for (int old = p.movedInQ7 ? 1 : 0; ok && old >= 0; --old) {
            // For a person who moved, the loop runs first with old = 1, writing the ended address,
            // and then with old = 0, writing the current one.
            const int address = addressId++;
            // The ended address and the only address keep the journal's street. A current address
            // after a move gets a random street with number 1.
            const QString street = old || !p.movedInQ7 ? p.street
                                                       : QString::fromUtf8(rng.pick(kStreets)) + QStringLiteral(" 1");
            // The current address has a null EndDate, and the ended one gets a fixed past date.
            ok = exec(q, QStringLiteral("INSERT INTO Address (Address_ID, Line1, Line2, Line3, Line4, Town,"
                                        " PostCode, Telephone, EndDate) VALUES (?, ?, ?, '', '', ?, ?, ?, ?)"),
                      {address, address % 5 == 0 ? QStringLiteral("c/o Svensson") : QString(),
                       address % 5 == 0 ? street : QString(), p.town, p.postcode, p.phone,
                       old ? QVariant(QDateTime(QDate(2019, 6, 30), QTime(0, 0)))
                           : QVariant(QMetaType(QMetaType::QDateTime))},
                      error);
            // Either way the street ends up in Line2. Only every fifth address ID also has "c/o
            // Svensson" in Line1; the others end with an empty Line1.
            if (address % 5 != 0)
                ok = ok && exec(q, QStringLiteral("UPDATE Address SET Line2 = ?, Line1 = '' WHERE Address_ID = ?"),
                                {street, address}, error);
            // Each address gets its own 'HA' role row linking it to the person.
            ok = ok && exec(q, QStringLiteral("INSERT INTO Roles (Person_ID, Clinic_ID, Area_ID, Address_ID, Type)"
                                              " VALUES (?, 1, 1, ?, 'HA')"),
                            {id, address}, error);
        }
        const int contacts = rng.below(4);
        for (int k = 0; ok && k < contacts; ++k) {
            // The first contact is type 1 and the second is type 3. A third is type 3 or 6 at
            // random.
            const int type = k == 0 ? 1 : k == 1 ? 3 : rng.below(2) ? 3 : 6;
            // Phone numbers are "07" plus eight digits, ten characters in all. Email addresses use
            // the lower-cased forename, å, ä and ö included.
            const QString number = type == 6 ? p.forename.toLower() + QStringLiteral("@example.se")
                                             : QStringLiteral("07%1").arg(10000000 + rng.below(89999999));
            ok = exec(q, QStringLiteral("INSERT INTO Contact_Details (Contact_ID, Person_ID, Clinic_ID, Area_ID,"
                                        " Type_ID, Number) VALUES (?, ?, 1, 1, ?, ?)"),
                      {contactId++, id, type, number}, error);
        }
    }
    ok = ok && toolkit::CommitTransaction(db, error);
    if (!ok)
        toolkit::RollbackTransaction(db);
    return ok;
}

bool writeText(const QString& path, const QByteArray& bytes, QString* error)
{
    QFile f(path);
    // Fails on a short write as well as on a failed open. The message starts with the path.
    if (f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size())
        return true;
    *error = path + QStringLiteral(": ") + f.errorString();
    return false;
}

bool withSqlite(const QString& path, const std::function<bool(QSqlDatabase&)>& work, QString* error)
{
    // The connection name is derived from the path, so the journal and Q7 connections never clash.
    const QString name = QStringLiteral("demo-") + path;
    bool ok = false;
    {
        QSqlDatabase db = toolkit::OpenConnection(name, QStringLiteral("Provider=SQLite;Data Source=") + path, error);
        // The block ends db's lifetime before RemoveConnection, so no handle to the connection is
        // left when it is removed.
        ok = db.isOpen() && work(db);
    }
    toolkit::RemoveConnection(name);
    return ok;
}

} // namespace

QImage CameraPicture()
{
    // Draws a large shaded picture of two rows of eight teeth and adds noise.
    QImage picture(4000, 3000, QImage::Format_RGB32);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient background(0, 0, 0, 3000);
    background.setColorAt(0, QColor(120, 40, 50));
    background.setColorAt(0.5, QColor(200, 110, 110));
    background.setColorAt(1, QColor(90, 30, 40));
    painter.fillRect(picture.rect(), background);
    // Two rows of teeth with shading.
    for (int row = 0; row < 2; ++row)
        for (int i = 0; i < 8; ++i) {
            const QRectF tooth(420 + i * 400, row == 0 ? 700 : 1560, 340, 720);
            QRadialGradient shade(tooth.center() - QPointF(60, 120), 420);
            shade.setColorAt(0, QColor(250, 246, 232));
            shade.setColorAt(0.7, QColor(222, 210, 184));
            shade.setColorAt(1, QColor(170, 150, 120));
            painter.setPen(QPen(QColor(110, 80, 70), 6));
            painter.setBrush(shade);
            painter.drawRoundedRect(tooth, 120, 160);
        }
    painter.end();
    // Sensor noise.
    Rng rng(2026);
    for (int y = 0; y < picture.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            // n lies between -6 and 6. The same shift goes to all three channels, clamped to
            // 0..255.
            const int n = rng.below(13) - 6;
            const QRgb c = line[x];
            line[x] = qRgb(std::clamp(qRed(c) + n, 0, 255), std::clamp(qGreen(c) + n, 0, 255),
                           std::clamp(qBlue(c) + n, 0, 255));
        }
    }
    return picture;
}

QImage RulerPicture()
{
    // Draws a ruler whose stored resolution matches its tick spacing.
    QImage ruler(2400, 500, QImage::Format_RGB32);
    ruler.fill(QColor(245, 235, 200));
    // kRulerPixelsPerMm * 1000 dots per metre is exactly one tick per millimetre, so the image
    // editor can measure against it.
    ruler.setDotsPerMeterX(kRulerPixelsPerMm * 1000);
    ruler.setDotsPerMeterY(kRulerPixelsPerMm * 1000);
    QPainter painter(&ruler);
    painter.setPen(QPen(Qt::black, 2));
    // Ticks start at x = 50 and stop before the drawn length passes width - 100, keeping both ends
    // inside the image.
    for (int mm = 0; mm * kRulerPixelsPerMm < ruler.width() - 100; ++mm) {
        const int x = 50 + mm * kRulerPixelsPerMm;
        // Every tenth millimetre is 200 pixels long, every fifth is 140, and the rest are 80.
        const int length = mm % 10 == 0 ? 200 : mm % 5 == 0 ? 140 : 80;
        painter.drawLine(x, 40, x, 40 + length);
    }
    painter.end();
    return ruler;
}

QString PersonalNumber(int year, int month, int day, int serial)
{
    const QString nine = QStringLiteral("%1%2%3%4")
                             .arg(year % 100, 2, 10, QLatin1Char('0'))
                             .arg(month, 2, 10, QLatin1Char('0'))
                             .arg(day, 2, 10, QLatin1Char('0'))
                             .arg(serial % 1000, 3, 10, QLatin1Char('0'));
    // For 1945, 3, 15 and 123, nine is "450315123" and the check digit is 7, giving
    // "194503151237".
    return QString::number(year / 100) + nine + QString::number(checkDigit(nine));
}

// Creates the folder, refuses if either database already exists, writes the journal and then Q7
// from the same people, and finally writes the two text files.
bool MakeDemoData(const QString& dir, const DemoOptions& options, QString* error)
{
    const QDir out(dir);
    const QString journal = out.absoluteFilePath(QStringLiteral("journal.sqlite"));
    const QString q7 = out.absoluteFilePath(QStringLiteral("q7.sqlite"));
    if (!QDir().mkpath(dir)) {
        *error = QStringLiteral("Kan inte skapa ") + dir;
        return false;
    }
    if (QFile::exists(journal) || QFile::exists(q7)) {
        *error = dir + QStringLiteral(" har redan en demodatabas");
        return false;
    }
    const std::vector<Person> people = makePeople(options.patients);
    // When the journal succeeds but Q7 fails, journal.sqlite stays on disk, and a rerun on the
    // same folder is then refused.
    if (!withSqlite(journal, [&](QSqlDatabase& db) { return writeJournal(db, dir, people, error); }, error)
        || !withSqlite(q7, [&](QSqlDatabase& db) { return writeQ7(db, people, error); }, error))
        return false;
    // A data link file: an [oledb] header, then the initstring naming the journal file, with CRLF
    // line endings.
    const QString udl = QStringLiteral("[oledb]\r\n; Everything after this line is an OLE DB initstring\r\n"
                                       "Provider=SQLite;Data Source=")
                        + journal + QStringLiteral("\r\n");
    // FF FE is the UTF-16 little-endian byte order mark; after it, each UTF-16 unit of the text is
    // appended as two bytes.
    QByteArray utf16("\xff\xfe", 2);
    utf16.append(reinterpret_cast<const char*>(udl.utf16()), udl.size() * 2);
    // odbc.ini holds one section named by options.dsn, pointing options.odbcDriver at q7.sqlite.
    return writeText(out.absoluteFilePath(QStringLiteral("Journal.udl")), utf16, error)
           && writeText(out.absoluteFilePath(QStringLiteral("odbc.ini")),
                        QStringLiteral("[%1]\nDriver=%2\nDatabase=%3\n").arg(options.dsn, options.odbcDriver, q7).toUtf8(),
                        error);
}

void WriteDemoSettings(const QString& dir)
{
    const toolkit::SettingsCipher cipher;
    // Points at the Journal.udl path in dir; that the file exists is not checked here.
    toolkit::WriteSetting("DataProvider", "DefaultDataProvider",
                          QDir(dir).absoluteFilePath(QStringLiteral("Journal.udl")).toStdString());
    toolkit::WriteSetting("Q7Database", "Username", cipher.encrypt(QStringLiteral("tq7")).toStdString());
    toolkit::WriteSetting("Q7Database", "Password", cipher.encrypt(QStringLiteral("demo")).toStdString());
    // A StartMinimized value of "0".
    toolkit::WriteSetting("Q7-Floater", "StartMinimized", "0");
}

} // namespace demo
