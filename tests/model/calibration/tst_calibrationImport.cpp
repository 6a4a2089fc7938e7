// Records built from a folder as the technician leaves it: the workbook and
// the certificate folder, with certificates printed by Ghostscript.
#include "common/CalibrationFiles.h"
#include "model/calibration/CalibrationImport.h"
#include "model/calibration/WorkbookTemplate.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// The certificate of each gauge by identifier: its lines.
using Certificates = QMap<QString, QStringList>;

} // namespace

// Stands at global scope because the macro specializes a Qt template there. The alias matters too:
// the comma in QMap<QString, QStringList> would split the macro's argument. Without the
// declaration addColumn and QFETCH could not carry the type.
Q_DECLARE_METATYPE(Certificates)

class TestCalibrationImport : public QObject {
    Q_OBJECT

private slots:
    // Qt Test pairs this with importFolder by the _data suffix; a row describes one folder. An
    // imported channel n yields the two numbers 2(n-1) and 2(n-1)+1, so channel 3 gives 4 and 5.
    void importFolder_data() {
        QTest::addColumn<QStringList>("cells"); // B2 to B5, "" for empty
        QTest::addColumn<Certificates>("certificates");
        QTest::addColumn<QList<int>>("configNumbers");
        QTest::addColumn<QStringList>("refusals");

        // The arguments are temperature, linear factor and range, in that order, as the refusal
        // texts further down show.
        const QStringList good = certificateLines("21.3", "2.5", "50mm");
        QTest::newRow("all four empty")
            << QStringList{"", "", "", ""} << Certificates{} << QList<int>{} << QStringList{};
        // The gap at B3 shows that the channel comes from the cell's position, not from a count of
        // filled cells: G3 in B4 is channel 3. Its range "25 mm", with a space, is accepted like
        // "50mm".
        QTest::newRow("B2 and B4") << QStringList{"G1", "", "G3", ""}
                                   << Certificates{{"G1", good},
                                                   {"G3", certificateLines("19", "0.5", "25 mm")}}
                                   << QList<int>{0, 1, 4, 5} << QStringList{};
        // mid(0, 5) keeps the first five lines, so G2's certificate can be read but lacks a label.
        // Its channel is left out and the refusal list stays empty, unlike the rows below.
        QTest::newRow("missing label, silently")
            << QStringList{"G1", "G2", "", ""} << Certificates{{"G1", good}, {"G2", good.mid(0, 5)}}
            << QList<int>{0, 1} << QStringList{};
        // A sign with a unit, or a unit alone, is enough to refuse a value. The messages quote it
        // with a decimal comma, "+21.3 °C" becoming "+21,3 °C", and G3 still loads after two
        // refusals.
        QTest::newRow("value not a bare number")
            << QStringList{"G1", "G2", "G3", ""}
            << Certificates{{"G1", certificateLines("+21.3 °C", "2.5", "50mm")},
                            {"G2", certificateLines("21.3", "2.5 µm/Hz", "50mm")},
                            {"G3", good}}
            << QList<int>{4, 5}
            << QStringList{
                   "Channel 1 not imported: gauge G1, the line after \"Temp °C:\" reads \"+21,3 °C\", "
                   "not a number alone",
                   "Channel 2 not imported: gauge G2, the line after \"Linear Factor (K)\" reads "
                   "\"2,5 µm/Hz\", not a number alone"};
        // Both numbers of G2 are fine here, so the range alone causes the refusal.
        QTest::newRow("range not known")
            << QStringList{"G1", "G2", "", ""}
            << Certificates{{"G1", good}, {"G2", certificateLines("20", "1", "75mm")}} << QList<int>{0, 1}
            << QStringList{"Channel 2 not imported: gauge G2, range \"75mm\" is not 25, 50 or 100 mm"};
    }
    void importFolder() {
        QFETCH(QStringList, cells);
        QFETCH(Certificates, certificates);
        QTemporaryDir dir;
        QDir folder(dir.path());
        WorkbookCells workbook;
        // An empty string leaves its cell unwritten rather than writing empty text. The index
        // picks the cell, so a row may not list more entries than IDENTIFIER_CELLS holds.
        for (int i = 0; i < cells.size(); ++i)
            if (!cells.at(i).isEmpty())
                workbook.append({WorkbookTemplate::IDENTIFIER_CELLS.at(i), cells.at(i)});
        QVERIFY(writeWorkbookXlsxwriter(folder.filePath(WorkbookTemplate::FILE_NAME), workbook));
        // Made even for the row without certificates, so that row tests empty cells and not a
        // missing folder.
        QVERIFY(folder.mkdir(CalibrationImport::CERTIFICATE_FOLDER));
        // The file name is the identifier plus ".pdf", which is how the import finds a gauge's
        // certificate.
        for (auto c = certificates.cbegin(); c != certificates.cend(); ++c)
            QVERIFY(writeCertificatePs2pdf(
                folder.filePath(CalibrationImport::CERTIFICATE_FOLDER + "/" + c.key() + ".pdf"), c.value()));

        const CalibrationImport::Result result = CalibrationImport::importFolder(folder);
        // Just the numbers are compared here; channelRecords checks the other fields of a record.
        QList<int> configNumbers;
        for (const GenericParameters& record : result.records)
            configNumbers.append(record.configNumber);
        QTEST(configNumbers, "configNumbers");
        QTEST(result.refusals, "refusals");
    }

    // Excel turned the identifier typed in B3 into a date: that channel is
    // refused naming the cell, no "45296.pdf" is looked for, the others load.
    void identifierCellHoldingADate() {
        QTemporaryDir dir;
        QDir folder(dir.path());
        // B2 gets text and B3 a number, 45296.0: the kind of cell content is what differs between
        // the two channels.
        QVERIFY(writeWorkbookXlsxwriter(folder.filePath(WorkbookTemplate::FILE_NAME),
                                        {{"B2", "G1"}, {"B3", 45296.0, "14"}}));
        QVERIFY(folder.mkdir(CalibrationImport::CERTIFICATE_FOLDER));
        QVERIFY(writeCertificatePs2pdf(folder.filePath(CalibrationImport::CERTIFICATE_FOLDER + "/G1.pdf"),
                                       certificateLines("21.3", "2.5", "50mm")));

        const CalibrationImport::Result result = CalibrationImport::importFolder(folder);

        QCOMPARE(
            result.refusals,
            QStringList{"Channel 2 not imported: cell B3 holds a date, not a gauge identifier: format the "
                        "cell as Text and type the identifier again"});
        // Channel 1 gives its usual pair. The size is checked first because at(0) needs a
        // non-empty list, and a failed QCOMPARE leaves the function.
        QCOMPARE(result.records.size(), 2);
        QCOMPARE(result.records.at(0).channel, 1);
    }

    // The two records of a gauge: "50mm" gives b = 50, K and T keep the
    // certificate's text with a decimal comma and read as its numbers.
    void channelRecords() {
        // Filled with the reason when a channel is refused; an empty string afterwards means
        // success.
        QString refusal;
        const GenericParametersList records = CalibrationImport::channelRecords(
            3, "G3", CertificateText::parse(certificateLines("21.3", "2.5", "50mm")), &refusal);
        QVERIFY(refusal.isEmpty());
        QCOMPARE(records.size(), 2);
        const GenericParameters& frequency = records.at(0);
        const GenericParameters& temperature = records.at(1);
        // Channel 3 gives 2(3-1) = 4 for the frequency record and 5 for the temperature record.
        QCOMPARE(frequency.configNumber, 4);
        QCOMPARE(temperature.configNumber, 5);
        QCOMPARE(frequency.channel, 3);
        QCOMPARE(temperature.channel, 3);
        // The outer parentheses keep the commas of the brace list from being read as macro
        // arguments. value_or(-1) makes an unset conversion unit show up as a plain mismatch with
        // 9.
        QCOMPARE((QList<int>{frequency.type, frequency.rawUnit, frequency.category, frequency.powerSupply,
                             frequency.conversionType, frequency.conversionUnit.value_or(-1)}),
                 (QList<int>{2, 22, 1, 0, 5, 9}));
        // Type, category and power supply equal those of the frequency record; raw unit,
        // conversion type and conversion unit differ.
        QCOMPARE(
            (QList<int>{temperature.type, temperature.rawUnit, temperature.category, temperature.powerSupply,
                        temperature.conversionType, temperature.conversionUnit.value_or(-1)}),
            (QList<int>{2, 4, 1, 0, 3, 7}));
        QCOMPARE(frequency.equation.b, NumberValue::whole(50));
        QCOMPARE(frequency.equation.c.textValue(), QStringLiteral("2,5"));
        QCOMPARE(frequency.equation.c.toDouble(), 2.5);
        QCOMPARE(frequency.equation.d.textValue(), QStringLiteral("21,3"));
        // Both records carry the same b, c and d, so the checks above hold for the temperature
        // record as well.
        QCOMPARE(temperature.equation, frequency.equation);
        QCOMPARE(temperature.extraParameters,
                 (QList<NumberValue>{NumberValue::real(1650.0), NumberValue::real(2700.0)}));
    }

    // Every gauge without a readable certificate is named, and nothing is
    // built, not even for the gauges whose certificates are sound.
    void missingCertificates() {
        // There is no workbook here: the identifiers are passed directly, and this folder itself
        // serves as the certificate folder.
        QTemporaryDir dir;
        QDir folder(dir.path());
        QVERIFY(writeCertificatePs2pdf(folder.filePath("G1.pdf"), certificateLines("21.3", "2.5", "50mm")));
        // G3.pdf exists but holds plain text, so it must be reported differently from G2, which
        // has no file.
        QFile garbage(folder.filePath("G3.pdf"));
        QVERIFY(garbage.open(QIODevice::WriteOnly));
        garbage.write("not a certificate");
        garbage.close();
        try {
            // One sound gauge, one without a file, one unreadable, and one whose identifier would
            // lead out of the folder. All must be examined before the exception is thrown, since a
            // single message names the three bad ones.
            CalibrationImport::createUsefulVariables({"G1", "G2", "G3", "../G1"}, folder);
            QFAIL("built without complaint");
        } catch (const CertificatesMissingError& e) {
            const QString message = QString::fromUtf8(e.what());
            // Compared as a prefix because the text after the last parenthesis is the PDF reader's
            // own reason. The path is built with native separators, as in the message.
            QVERIFY2(message.startsWith("Calibration certificate missing or unreadable, nothing imported: "
                                        "gauge G2 (no file " +
                                        QDir::toNativeSeparators(folder.filePath("G2.pdf")) +
                                        "); gauge G3 (G3.pdf is not a PDF that can be read ("),
                     e.what());
            // As the last entry, it also shows that the gauges are named in the order they were
            // passed.
            QVERIFY2(message.endsWith("; gauge ../G1 (the identifier is not a file name)"), e.what());
            // The sound gauge must not be blamed. The searched text does not match "gauge ../G1",
            // which is rightly there.
            QVERIFY2(!message.contains("gauge G1 "), e.what());
        }
    }
};

QTEST_MAIN(TestCalibrationImport)
#include "tst_calibrationImport.moc"
