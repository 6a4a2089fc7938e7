// Which firmware image fits a board: names, versions and revisions.
#include "model/firmware/FirmwareImages.h"

#include <QtTest>
#include <stdexcept>

using namespace FirmwareImages;

// The slots go from the parts to the whole: comparing versions, reading the version out of a
// name's field, then choosing an image, which needs both.
class TstFirmwareImages : public QObject {
    Q_OBJECT

private slots:
    // The comparison is strict, so equal versions give false both ways round. Parts are compared
    // as numbers, 10 after 9, and a missing part counts as zero, which makes 1.2 and 1.2.0 equal.
    void versionOrder_data() {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("greater");
        QTest::newRow("1.10 after 1.9") << "1.10"
                                        << "1.9" << true;
        QTest::newRow("1.9 before 1.10") << "1.9"
                                         << "1.10" << false;
        QTest::newRow("2 after 1.9") << "2"
                                     << "1.9" << true;
        QTest::newRow("1.2 equals 1.2.0") << "1.2"
                                          << "1.2.0" << false;
        QTest::newRow("1.2.0 equals 1.2") << "1.2.0"
                                          << "1.2" << false;
        QTest::newRow("1.2.1 after 1.2") << "1.2.1"
                                         << "1.2" << true;
        QTest::newRow("1.3 after 1.2") << "1.3"
                                       << "1.2" << true;
        QTest::newRow("equal") << "1.2"
                               << "1.2" << false;
        QTest::newRow("leading zeros") << "01.02"
                                       << "1.2" << false;
        // The first parts have 21 digits and differ by one in the last. Rounded to a double they
        // would be equal, and the second parts, 0 against 9, would then give false. True needs an
        // exact comparison of any length.
        QTest::newRow("longer than 64 bits") << "123456789012345678901.0"
                                             << "123456789012345678900.9" << true;
        // A text that is not a plain version gives false on either side, as this row and the next
        // show. So false does not mean "older or equal", and swapping the arguments is no way to
        // negate the answer.
        QTest::newRow("v1.3 never newer") << "v1.3"
                                          << "1.0" << false;
        QTest::newRow("nothing newer than v1.3") << "9.9"
                                                 << "v1.3" << false;
        QTest::newRow("absent version") << "1.3"
                                        << "" << false;
        QTest::newRow("empty part") << "1..3"
                                    << "1.2" << false;
        QTest::newRow("letter") << "1.3a"
                                << "1.2" << false;
        // Common integer conversions accept a sign, so each part has to be checked for digits
        // alone.
        QTest::newRow("sign") << "+2"
                              << "1" << false;
        QTest::newRow("upper-case hexadecimal field") << "v1.3-4-1A2B"
                                                      << "1.2" << false;
    }
    void versionOrder() {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, greater);
        QCOMPARE(isVersionGreater(a, b), greater);
    }

    // The field loses its .bin, the leading v and the -4-1a2b3c4 ending, with or without -dirty:
    // "v1.3-4-1a2b3c4-dirty.bin" gives "1.3".
    void versionOfName_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("version");
        QTest::newRow("described") << "v1.3-4-1a2b3c4.bin"
                                   << "1.3";
        QTest::newRow("dirty") << "v1.3-4-1a2b3c4-dirty.bin"
                               << "1.3";
        QTest::newRow("plain") << "1.3.bin"
                               << "1.3";
        // The ending is recognised with lower-case hexadecimal only. Otherwise just .bin goes and
        // the v stays, so isVersionGreater then answers false and the image is not chosen.
        QTest::newRow("upper-case hexadecimal") << "v1.3-4-1A2B.bin"
                                                << "v1.3-4-1A2B";
        QTest::newRow("every .bin removed") << "v1.3-0-0.bin.bin"
                                            << "1.3";
        QTest::newRow("blanks trimmed") << " 1.4.bin "
                                        << "1.4";
    }
    void versionOfName() {
        QFETCH(QString, field);
        QFETCH(QString, version);
        QCOMPARE(versionOfField(field), version);
    }

    // A name has four fields split at underscores: kind, a free text, revision, version.
    // "Sumbra_a_50_v1.3-4-1a2b3c4.bin" is for revision 5.0 with version 1.3, which is newer than
    // the board's 1.2. An empty traced column checks nothing about the console lines.
    void choice_data() {
        QTest::addColumn<QStringList>("names"); // in listing order
        QTest::addColumn<QString>("board");     // "KIND PCB VERSION"
        QTest::addColumn<QString>("chosen");    // empty: none
        QTest::addColumn<QString>("traced");    // a console line that must appear, if any
        const QString sumbra = "Sumbra 5.0 1.2";
        // 1.10 is the higher version, yet 1.3 is expected: the search stops at the first image
        // that fits, so the order of the listing decides.
        QTest::newRow("first newer in listing order wins")
            << QStringList{"Sumbra_a_50_v1.3-4-1a2b3c4.bin", "Sumbra_a_50_v1.10-0-ffff.bin"} << sumbra
            << "Sumbra_a_50_v1.3-4-1a2b3c4.bin"
            << "File info: Sumbra 5 1.3";
        QTest::newRow("kind in any case") << QStringList{"sUMBRA_a_50_v1.3-0-0.bin"} << "SUMBRA 5.0 1.2"
                                          << "sUMBRA_a_50_v1.3-0-0.bin"
                                          << "";
        QTest::newRow("other revision") << QStringList{"Sumbra_a_51_v9.9-0-0.bin"} << sumbra << ""
                                        << "";
        // 36 in the name stands for 3.6, and the board says 3.60. Compared as text they would
        // differ.
        QTest::newRow("revision as numbers") << QStringList{"Pelorn_x_36_v2.0-0-0.bin"} << "PELORN 3.60 1.9"
                                             << "Pelorn_x_36_v2.0-0-0.bin"
                                             << "";
        QTest::newRow("plain version")
            << QStringList{"Sumbra_a_50_1.3.bin"} << sumbra << "Sumbra_a_50_1.3.bin"
            << "";
        // An underscore within the free text makes a fifth field. The image is passed over with a
        // console line, and nothing is thrown.
        QTest::newRow("five fields")
            << QStringList{"Sumbra_a_b_50_v1.3-0-0.bin"} << sumbra << ""
            << "program name is not at the correct format. Please modify it accordingly! name: "
               "['Sumbra', 'a', 'b', '50', 'v1.3-0-0.bin']";
        QTest::newRow("upper-case hexadecimal never chosen")
            << QStringList{"Sumbra_a_50_v1.3-4-1A2B.bin"} << sumbra << ""
            << "";
        // The first is equal to the board's version and the second older, so neither is strictly
        // newer.
        QTest::newRow("not newer") << QStringList{"Sumbra_a_50_v1.2-0-0.bin", "Sumbra_a_50_1.1.bin"} << sumbra
                                   << ""
                                   << "";
        QTest::newRow("other kind") << QStringList{"Carvet_a_50_v9.0-0-0.bin"} << sumbra << ""
                                    << "";
        QTest::newRow("without .bin")
            << QStringList{"Sumbra_a_50_v1.3-0-0.hex", "UploadProgram.sh"} << sumbra << ""
            << "";
        // The name does not end in .bin, but containing it is enough to be considered.
        QTest::newRow(".bin anywhere")
            << QStringList{"Sumbra_x.bin_50_1.3"} << sumbra << "Sumbra_x.bin_50_1.3"
            << "";
        QTest::newRow("board version not a number")
            << QStringList{"Sumbra_a_50_v1.3-0-0.bin"} << "Sumbra 5.0 unknown"
            << ""
            << "";
        // The skipped names come first and have the higher version 1.5, so choosing 1.4 proves
        // they were left out and that the search went on after them.
        QTest::newRow("what cannot pass quoted is skipped")
            << QStringList{"Sumbra_%x%_50_1.5.bin", "Sumbra_a\"b_50_1.5.bin", "Sumbra_a\tb_50_1.5.bin",
                           "Sumbra_a_50_1.4.bin"}
            << sumbra << "Sumbra_a_50_1.4.bin"
            << "program name skipped: a double quote, a percent sign or a control character cannot be "
               "passed to the upload script. name: Sumbra_%x%_50_1.5.bin";
        QTest::newRow("spaces and other letters are offered")
            << QStringList{"Pelorn_main board_37_1.3.bin"} << "Pelorn 3.7 1.2"
            << "Pelorn_main board_37_1.3.bin"
            << "";
        // Blanks are trimmed from the fields for comparing, but the name comes back with its
        // leading blank, since it has to match the file in the listing.
        QTest::newRow("blanks the kind field trims") << QStringList{" Sumbra _Émile & co (1)_50_ 1.3.bin"}
                                                     << sumbra << " Sumbra _Émile & co (1)_50_ 1.3.bin"
                                                     << "";
    }
    void choice() {
        QFETCH(QStringList, names);
        QFETCH(QString, board);
        QFETCH(QString, chosen);
        QFETCH(QString, traced);
        // The board text is cut at each blank, so a kind, revision or version in these rows cannot
        // contain one.
        const QStringList b = board.split(' ');
        QStringList trace;
        const std::optional<QString> found =
            chooseImage(names, {b[0], b[1], b[2]}, [&](const QString& line) { trace.append(line); });
        // No image and an empty name look the same here, which lets the rows write "none" as an
        // empty text.
        QCOMPARE(found.value_or(QString()), chosen);
        if (!traced.isEmpty())
            QVERIFY2(trace.contains(traced), qPrintable(trace.join('\n')));
    }

    // The check stops: the failure goes to the process-wide handler.
    void revisionNotANumber_data() {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("pcb");
        // "5x" begins with a number, and a conversion that stops at the first bad character would
        // accept it as 5. The whole field has to be a number.
        QTest::newRow("revision field") << QStringList{"Carvet_a_5x_v1.3-0-0.bin"} << "5.0";
        // The image is for a Carvet and the board is a Sumbra, yet it still throws: the revision
        // is read first, so one badly named file for another kind stops the whole choice.
        QTest::newRow("read before the kind is compared") << QStringList{"Carvet_a_x_1.0.bin"} << "5.0";
        QTest::newRow("board revision") << QStringList{"Sumbra_a_50_1.3.bin"} << "five";
    }
    void revisionNotANumber() {
        QFETCH(QStringList, names);
        QFETCH(QString, pcb);
        QVERIFY_EXCEPTION_THROWN(chooseImage(names, {"SUMBRA", pcb, "1.2"}, [](const QString&) {}),
                                 std::invalid_argument);
    }

    // Inside double quotes (cmd.exe started with /v:off) only these three
    // are not plain text.
    void safeNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("safe");
        QTest::newRow("usual") << "Pelorn_main_37_v1.3-4-1a2b3c4.bin" << true;
        // Rows are named by the hexadecimal of the UTF-8 bytes, "passed c3a9" for é, so that names
        // with line breaks or other letters stay readable and distinct in the test output.
        for (const char* good : {"a b", "a&b", "a|b", "a^b", "a(b)", "a;b", "a!b", "a<b>", "é", "板"})
            QTest::newRow(qPrintable("passed " + QString::fromLatin1(QByteArray(good).toHex())))
                << QString::fromUtf8(good) << true;
        // The last control characters are beyond the usual range below 32: 7f is delete, and the
        // bytes c2 85 decode to the single character U+0085. An empty name is refused as well.
        for (const char* bad : {"a%b", "a\"b", "a\nb", "a\rb", "a\tb", "a\x7f", "a\xc2\x85", ""})
            QTest::newRow(qPrintable("refused " + QString::fromLatin1(QByteArray(bad).toHex())))
                << QString::fromUtf8(bad) << false;
    }
    void safeNames() {
        QFETCH(QString, name);
        QFETCH(bool, safe);
        QCOMPARE(isSafeName(name), safe);
    }
};

QTEST_GUILESS_MAIN(TstFirmwareImages)
#include "tst_firmwareImages.moc"
