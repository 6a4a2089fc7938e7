// The editors' number-field validators under the locales technicians use:
// the same texts pass or fail whatever the locale, group separators never
// pass, and a point and a comma are both the decimal mark.
#include "view/sensorConfig/NumberFieldValidator.h"
#include "viewModel/sensorConfig/CarvetViewModel.h"

#include <QLocale>
#include <QtTest>

namespace {
using State = QValidator::State;
constexpr State INVALID = QValidator::Invalid;
constexpr State UNFINISHED = QValidator::Intermediate;
constexpr State OK = QValidator::Acceptable;

// The three disagree on the marks: 1,500 is grouping in English but a decimal in German and
// French, while 1.500 is grouping in German. A validator that leaned on its locale would give
// different verdicts for one text.
const QLocale LOCALES[] = {QLocale(QLocale::English, QLocale::UnitedStates),
                           QLocale(QLocale::German, QLocale::Germany),
                           QLocale(QLocale::French, QLocale::France)};

// The validators as the editors set them up: Pelorn coefficients (20
// decimals), Carvet K and T (within the limit), Carvet window sides.
struct Validators {
    // Gets a number of decimals but no limit, so 99999999999 passes here and a 21st decimal does
    // not.
    RealFieldValidator coefficient;
    // Gets a limit but no number of decimals, the reverse of coefficient: 21 decimals pass,
    // 99999999999 does not.
    RealFieldValidator linear;
    WholeFieldValidator window{100, 3500};

    // Sets the locale on all three, so a verdict that depended on it would show. The casts give
    // the braced list one element type; the loop could not deduce it from two different pointer
    // types.
    explicit Validators(const QLocale& locale) {
        coefficient.setDecimals(20);
        linear.setLimit(CarvetViewModel::LINEAR_EQUATION_LIMIT);
        for (QValidator* v : {static_cast<QValidator*>(&coefficient), static_cast<QValidator*>(&linear),
                              static_cast<QValidator*>(&window)})
            v->setLocale(locale);
    }
};

// Takes the text by value because validate() wants references it may write to, and a changed text
// must not reach the next validator. The cursor is put at the end, as after typing the last
// character.
State stateOf(const QValidator& validator, QString text) {
    int pos = text.size();
    return validator.validate(text, pos);
}
} // namespace

class TestNumberFieldValidator : public QObject {
    Q_OBJECT
private slots:
    // Runs after each data row, also when a failed check has left the loop early, so the last
    // locale set does not carry over into the next row.
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    // A row holds one verdict per validator and none per locale. UNFINISHED marks text that may
    // stay in the field while typing but is not a finished value.
    void sameVerdictInEveryLocale_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<State>("coefficient");
        QTest::addColumn<State>("linear");
        QTest::addColumn<State>("window");
        QTest::newRow("empty") << "" << UNFINISHED << UNFINISHED << UNFINISHED;
        QTest::newRow("decimal point") << "1.5" << OK << OK << INVALID;
        QTest::newRow("decimal comma") << "1,5" << OK << OK << INVALID;
        // Read as 1.5, not 1500: the window refuses it as a fraction, though 1500 would lie within
        // 100 to 3500.
        QTest::newRow("comma then three digits") << "1,500" << OK << OK << INVALID;
        QTest::newRow("point then three digits") << "1.500" << OK << OK << INVALID;
        QTest::newRow("English grouping") << "1,500,000" << INVALID << INVALID << INVALID;
        QTest::newRow("English grouping and decimals") << "1,500.5" << INVALID << INVALID << INVALID;
        QTest::newRow("German grouping and decimals") << "1.500,5" << INVALID << INVALID << INVALID;
        QTest::newRow("space grouping") << "1 500" << INVALID << INVALID << INVALID;
        QTest::newRow("no-break space grouping")
            << QStringLiteral("1\u00a0500") << INVALID << INVALID << INVALID;
        QTest::newRow("narrow no-break space grouping")
            << QStringLiteral("1\u202f500") << INVALID << INVALID << INVALID;
        QTest::newRow("apostrophe grouping") << "1'500" << INVALID << INVALID << INVALID;
        QTest::newRow("inf") << "inf" << INVALID << INVALID << INVALID;
        QTest::newRow("-infinity") << "-infinity" << INVALID << INVALID << INVALID;
        QTest::newRow("nan") << "nan" << INVALID << INVALID << INVALID;
        QTest::newRow("hexadecimal") << "0x10" << INVALID << INVALID << INVALID;
        QTest::newRow("lone sign") << "-" << UNFINISHED << UNFINISHED << INVALID;
        QTest::newRow("lone mark") << "," << UNFINISHED << UNFINISHED << INVALID;
        QTest::newRow("exponent") << "-2.5e-3" << OK << OK << INVALID;
        QTest::newRow("unfinished exponent") << "2e" << UNFINISHED << UNFINISHED << INVALID;
        QTest::newRow("exponent without digits before") << "e5" << INVALID << INVALID << INVALID;
        QTest::newRow("two signs") << "--1" << INVALID << INVALID << INVALID;
        QTest::newRow("20 decimals") << "0.12345678901234567890" << OK << OK << INVALID;
        QTest::newRow("21 decimals") << "0.123456789012345678901" << INVALID << OK << INVALID;
        QTest::newRow("at the linear limit") << "-1e10" << OK << OK << INVALID;
        // Over the limit is UNFINISHED, not INVALID, so the text can stay in the field and Send
        // Config has to refuse it later.
        QTest::newRow("beyond the linear limit") << "99999999999" << OK << UNFINISHED << INVALID;
        QTest::newRow("too large for a double") << "1e400" << UNFINISHED << UNFINISHED << INVALID;
        QTest::newRow("whole frequency") << "1650" << OK << OK << OK;
        QTest::newRow("frequency with .0") << "1650.0" << OK << OK << OK;
        QTest::newRow("frequency with ,0") << "1650,0" << OK << OK << OK;
        QTest::newRow("frequency with .00") << "1650.00" << OK << OK << OK;
        // A bare mark can still become 1650.0, so it is not refused while typing; fixup() removes
        // it if nothing follows.
        QTest::newRow("frequency with a bare point") << "1650." << OK << OK << UNFINISHED;
        QTest::newRow("frequency with a fraction") << "1650.5" << OK << OK << INVALID;
        // Out of range but within four digits is UNFINISHED, since another key may mend it: 99 can
        // become 990. Five digits, as in 10000 below, are INVALID.
        QTest::newRow("frequency below 100") << "99" << OK << OK << UNFINISHED;
        QTest::newRow("frequency above 3500") << "3501" << OK << OK << UNFINISHED;
        QTest::newRow("five digits") << "10000" << OK << OK << INVALID;
        QTest::newRow("signed frequency") << "+1650" << OK << OK << INVALID;
        QTest::newRow("blank") << " 1650" << INVALID << INVALID << INVALID;
    }
    void sameVerdictInEveryLocale() {
        QFETCH(QString, text);
        QFETCH(State, coefficient);
        QFETCH(State, linear);
        QFETCH(State, window);
        for (const QLocale& locale : LOCALES) {
            QLocale::setDefault(locale);
            const Validators v(locale);
            const QByteArray where = locale.name().toUtf8();
            QVERIFY2(stateOf(v.coefficient, text) == coefficient, where.constData());
            QVERIFY2(stateOf(v.linear, text) == linear, where.constData());
            QVERIFY2(stateOf(v.window, text) == window, where.constData());
        }
    }

    // Leaving a window field drops a bare trailing mark; nothing else changes.
    void windowFixup_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("fixed");
        QTest::newRow("bare point") << "1650."
                                    << "1650";
        QTest::newRow("bare comma") << "1650,"
                                    << "1650";
        QTest::newRow("with .0") << "1650.0"
                                 << "1650.0";
        QTest::newRow("below 100") << "99"
                                   << "99";
    }
    // Calls fixup() directly on a local copy, which it edits in place. 99 comes out as 99: a value
    // out of range is not pulled up to 100.
    void windowFixup() {
        QFETCH(QString, text);
        QFETCH(QString, fixed);
        const WholeFieldValidator window(100, 3500);
        window.fixup(text);
        QCOMPARE(text, fixed);
    }
};

QTEST_MAIN(TestNumberFieldValidator)
#include "tst_numberFieldValidator.moc"
