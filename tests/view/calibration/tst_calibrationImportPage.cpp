// "Template Excel" and "Valider Excel" on the real main window connected to
// a simulated board, in a working directory of its own: the workbook by
// libxlsxwriter, certificates by Ghostscript. Nothing is launched: the
// opener of the default application is replaced.
#include "common/CalibrationFiles.h"
#include "view/sensorConfig/tst_sensorConfigFixture.h"

#include <QTemporaryDir>
#include <QTextBrowser>

namespace {

// The message of a finished import, expected even when the workbook names no gauge.
const QString DONE = QStringLiteral("Board check and config updated from Excel file");

QString textOf(QLineEdit* field) {
    return field->text();
}

} // namespace

// Each test works in a fresh current directory, because the page finds idInclino.xlsx there. The
// usual path is: make a bench, put the workbook and certificates in place, click a button, then
// compare the messages, the signal counts and the editor's records.
class TestCalibrationImportPage : public QObject {
    Q_OBJECT
    QString startFolder = QDir::currentPath();
    std::unique_ptr<QTemporaryDir> work;
    QStringList opened;

    // A bench whose window shows the import, in an empty working directory.
    std::unique_ptr<ConfigBench> bench(const QString& kind, const QString& pcb) {
        // The opener is replaced before the board connects, so no click can start a real
        // application. It notes the path in opened and returns true, as if the file had been
        // opened.
        auto b = std::make_unique<ConfigBench>(kind, pcb);
        b->configViewModel().setFileOpener([this](const QString& path) {
            opened.append(path);
            return true;
        });
        b->connectBoard();
        return b;
    }
    QString file(const QString& name) const { return work->filePath(name); }
    void writeGauges() {
        // B2 is a numeric cell and B4 a text cell, so both ways of giving a gauge id are covered.
        // B3 stays empty, which leaves the second channel without a gauge.
        QVERIFY(writeWorkbookXlsxwriter(file("idInclino.xlsx"), {{"B2", 1234.0}, {"B4", "G-3"}}));
        QVERIFY(QDir(work->path()).mkdir("Calibration Fissuro"));
        // The certificate is named after the gauge id: the number 1234.0 in the cell must lead to
        // 1234.pdf, without decimals.
        QVERIFY(writeCertificatePs2pdf(file("Calibration Fissuro/1234.pdf"),
                                       certificateLines("21.3", "2.5", "50mm")));
        // The second certificate differs in its details: a negative value, four decimals, and a
        // range written with a decimal comma and a space. "100,0 mm" must be read as 100.
        QVERIFY(writeCertificatePs2pdf(file("Calibration Fissuro/G-3.pdf"),
                                       certificateLines("-1.5", "0.0125", "100,0 mm")));
    }

private slots:
    void init() {
        // Set before a bench is built, since the buttons are shown or hidden according to this
        // variable.
        qputenv("OSTRELL_CALIBRATION_IMPORT", "1");
        work = std::make_unique<QTemporaryDir>();
        QVERIFY(QDir::setCurrent(work->path()));
        opened.clear();
    }
    void cleanup() {
        // Leave the folder before it is deleted, or the process would be left in a working
        // directory that no longer exists.
        QDir::setCurrent(startFolder);
        work.reset();
    }

    void buttonsShownOnlyWhenAsked_data() {
        QTest::addColumn<QByteArray>("setting");
        QTest::addColumn<bool>("shown");
        // A null QByteArray stands for a variable that is not set at all; the test tells it apart
        // with isNull.
        QTest::newRow("unset") << QByteArray() << false;
        QTest::newRow("1") << QByteArray("1") << true;
        QTest::newRow("other value") << QByteArray("yes") << false;
    }
    void buttonsShownOnlyWhenAsked() {
        QFETCH(QByteArray, setting);
        QFETCH(bool, shown);
        if (setting.isNull())
            qunsetenv("OSTRELL_CALIBRATION_IMPORT");
        else
            qputenv("OSTRELL_CALIBRATION_IMPORT", setting);
        const auto b = bench("CARVET", "4.2");
        // isHidden looks at the button's own flag, whereas isVisible would also be false when a
        // parent or the page is not on screen.
        QCOMPARE(!b->zone().pushButton_TemplateExcel->isHidden(), shown);
        QCOMPARE(!b->zone().pushButton_ValiderExcel->isHidden(), shown);
    }

    void templateOpenedNeverOverwritten() {
        const auto b = bench("CARVET", "4.2");
        QTest::mouseClick(b->zone().pushButton_TemplateExcel, Qt::LeftButton);
        const QString path = QDir::current().absoluteFilePath("idInclino.xlsx");
        QCOMPARE(opened, QStringList{path});
        QFile workbook(path);
        QVERIFY(workbook.open(QIODevice::ReadOnly));
        const QByteArray first = workbook.readAll();
        QVERIFY(!first.isEmpty());

        QTest::mouseClick(b->zone().pushButton_TemplateExcel, Qt::LeftButton);
        // The second click must open the same path again, and the bytes compared below must still
        // be those of the first click.
        QCOMPARE(opened, (QStringList{path, path}));
        workbook.seek(0);
        QCOMPARE(workbook.readAll(), first);
    }

    // The records fill the editor of the connected kind; Send Config then
    // writes what the command line's "calibration records" prints.
    void loadedIntoEditor_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("pcb");
        QTest::addColumn<QStringList>("writes");
        // The records follow the gauges: those starting with 1 come from B2 and those starting
        // with 3 from B4. In the first, 50 is the range "50mm", then come 2.5 and 21.3 from the
        // certificate. CARVET adds 1650.0 2700.0 and a second record for each channel; PELORN has
        // neither.
        QTest::newRow("CARVET") << "CARVET"
                                << "4.2"
                                << QStringList{
                                       "1 2 22 0 0 5 9 0.0 50 2.5 21.3 1650.0 2700.0", "1 2 4 0 0 3 7",
                                       "3 2 22 0 0 5 9 0.0 100 0.0125 -1.5 1650.0 2700.0", "3 2 4 0 0 3 7"};
        QTest::newRow("PELORN") << "PELORN"
                                << "3.7"
                                << QStringList{"1 2 22 0 0 5 9 0.0 50 2.5 21.3",
                                               "3 2 22 0 0 5 9 0.0 100 0.0125 -1.5"};
    }
    void loadedIntoEditor() {
        QFETCH(QString, kind);
        QFETCH(QString, pcb);
        QFETCH(QStringList, writes);
        const auto b = bench(kind, pcb);
        writeGauges();
        // Forgets the traffic of the connection, so that the empty list expected below speaks for
        // the import alone: it fills the editor and sends nothing to the board.
        b->board->clearReceived();
        QTest::mouseClick(b->zone().pushButton_ValiderExcel, Qt::LeftButton);

        QCOMPARE(b->messageTexts(), QStringList{DONE});
        QCOMPARE(b->successes->count(), 1);
        QCOMPARE(b->failures->count(), 0);
        QCOMPARE(b->graphLists->count(), 0);
        QCOMPARE(b->received(), QStringList());

        if (kind == "CARVET") {
            UiCarvetConfigZone& z = b->carvet();
            // Indexes count from 0, so B2 fills entry 0 and B4 entry 2. Entry 1 belongs to the
            // empty B3 and must be unchecked. The fields show a decimal comma where the records
            // use a point.
            QCOMPARE(z.comboBox_ConversionUnitChannelArray[0]->currentText(), QStringLiteral("mm (50mm)"));
            QCOMPARE(textOf(z.lineEdit_LinearEquationParametersChannelArray[0][0]), QStringLiteral("2,5"));
            QCOMPARE(textOf(z.lineEdit_LinearEquationParametersChannelArray[0][1]), QStringLiteral("21,3"));
            QCOMPARE(z.comboBox_ConversionUnitChannelArray[2]->currentText(), QStringLiteral("mm (100mm)"));
            QVERIFY(!z.checkBox_EnableChannelArray[1]->isChecked());
        } else {
            UiPelornConfigZone& z = b->pelorn();
            QStringList coefficients;
            for (QLineEdit* field : z.lineEdit_EquationParametersChannelArray[0])
                coefficients.append(field->text());
            // The four fields follow the end of the PELORN record, 0.0 50 2.5 21.3, in the same
            // order.
            QCOMPARE(coefficients, (QStringList{"0.0", "50.0", "2,5", "21,3"}));
            QCOMPARE(z.comboBox_ConversionUnitChannelArray[0]->currentText(), QStringLiteral("mm"));
        }
        QCOMPARE(b->sentRecords(), writeCommands(writes));
    }

    void allCellsEmpty() {
        const auto b = bench("CARVET", "4.2");
        // The template supplies the workbook: it has the expected layout but no gauge ids.
        QTest::mouseClick(b->zone().pushButton_TemplateExcel, Qt::LeftButton);
        QTest::mouseClick(b->zone().pushButton_ValiderExcel, Qt::LeftButton);
        QCOMPARE(b->messageTexts(), QStringList{DONE});
        QCOMPARE(b->successes->count(), 1);
        for (QCheckBox* box : b->carvet().checkBox_EnableChannelArray)
            QVERIFY(!box->isChecked());
        // An import without gauges still succeeds, and leaves the editor with nothing to write.
        QCOMPARE(b->page().editorOf("CARVET")->recordsToWrite(), GenericParametersList());
    }

    // Every gauge without a certificate is named by the failure handler,
    // and the editor keeps what the board gave.
    void certificatesMissing() {
        const auto b = bench("CARVET", "4.2");
        // Taken before the click, to prove that a failed import changes no record, not even for
        // some of the channels.
        const GenericParametersList before = b->page().editorOf("CARVET")->recordsToWrite();
        // Two gauges and no certificate folder: the message must name both instead of stopping at
        // the first.
        QVERIFY(writeWorkbookXlsxwriter(file("idInclino.xlsx"), {{"B2", 1234.0}, {"B3", "77"}}));
        QTest::mouseClick(b->zone().pushButton_ValiderExcel, Qt::LeftButton);
        auto* line = b->view->findChild<QTextBrowser*>("textBrowser");
        QVERIFY(QTest::qWaitFor([&] { return line->toPlainText().contains("gauge 77"); }, 15000));
        const QString shown = line->toPlainText();
        QVERIFY2(shown.startsWith(QStringLiteral("Exception non gérée : ")), qPrintable(shown));
        QVERIFY2(shown.contains("gauge 1234 (no file "), qPrintable(shown));
        // The failure handler also takes the user off the working area, unlike the bad workbook in
        // the next test, which is only reported as a message.
        QVERIFY(!b->view->findChild<QWidget*>("widget_4")->isVisible());
        QVERIFY(!b->messageTexts().contains(DONE));
        QCOMPARE(b->page().editorOf("CARVET")->recordsToWrite(), before);
    }

    void workbookNotAZip() {
        const auto b = bench("CARVET", "4.2");
        QFile bad(file("idInclino.xlsx"));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        // Plain text under the .xlsx name, so the content and not the extension must decide.
        bad.write("1234;G-3\n");
        bad.close();
        QTest::mouseClick(b->zone().pushButton_ValiderExcel, Qt::LeftButton);
        QCOMPARE(b->messageTexts(), QStringList{"idInclino.xlsx is not an Excel workbook (not a zip file)"});
        // Reported as a failed action, with one failure signal and no success, and the message
        // gives the file name and the reason.
        QCOMPARE(b->failures->count(), 1);
        QCOMPARE(b->successes->count(), 0);
    }
};

QTEST_MAIN(TestCalibrationImportPage)
#include "tst_calibrationImportPage.moc"
