/*
 * Picks a firmware image for a board from a list of file names. chooseImage splits a name at its
 * underscores, drops those with an unfit shape or character, compares kind and PCB revision, then
 * takes the version out with versionOfField and compares it through isVersionGreater. Versions are
 * handled as lists of digit texts, not as numbers. No state is kept between calls, and trace must
 * hold a callable function, since it is called without a test.
 */
#include "model/firmware/FirmwareImages.h"

#include "text/StrictNumbers.h"

#include <QRegularExpression>
#include <stdexcept>

namespace FirmwareImages {

namespace {

const QString BIN = QStringLiteral(".bin");
const QString FORMAT_LINE =
    QStringLiteral("program name is not at the correct format. Please modify it accordingly! name: ");

// Whole decimal numbers without sign; kept as digit text so that no length
// overflows.
std::optional<QStringList> versionParts(const QString& version) {
    if (version.isEmpty())
        return std::nullopt;
    QStringList parts = version.split(QLatin1Char('.'));
    for (QString& part : parts) {
        if (part.isEmpty())
            return std::nullopt;
        for (const QChar c : part)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return std::nullopt;
        // Leading zeros go but the last digit stays: "007" becomes "7" and "000" becomes "0".
        // compareDigits depends on this.
        int zeros = 0;
        while (zeros < part.size() - 1 && part[zeros] == QLatin1Char('0'))
            ++zeros;
        part.remove(0, zeros);
    }
    return parts;
}

int compareDigits(const QString& a, const QString& b) {
    // Without leading zeros the longer text is the larger number, so "10" beats "9". At equal
    // length the text order is the number order.
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return a.compare(b);
}

double number(const QString& text, const char* what) {
    const std::optional<double> value = StrictNumbers::toReal(text.trimmed());
    if (!value)
        throw std::invalid_argument(std::string("could not read ") + what + " as a number: '" +
                                    text.toStdString() + "'");
    return *value;
}

// The name as a console line may show it: no control characters.
QString printable(const QString& name) {
    QString out;
    for (const QChar c : name)
        out += c.isPrint() ? QString(c) : QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
    return out;
}

} // namespace

bool isVersionGreater(const QString& version1, const QString& version2) {
    std::optional<QStringList> a = versionParts(version1);
    std::optional<QStringList> b = versionParts(version2);
    if (!a || !b)
        return false;
    // Padding makes "1.3" and "1.3.0" equal, so neither is greater than the other.
    while (a->size() < b->size())
        a->append(QStringLiteral("0"));
    while (b->size() < a->size())
        b->append(QStringLiteral("0"));
    for (int i = 0; i < a->size(); ++i) {
        // The first differing part decides: "1.10" is greater than "1.9", and "2.0" greater than
        // "1.99".
        const int cmp = compareDigits(a->at(i), b->at(i));
        if (cmp != 0)
            return cmp > 0;
    }
    return false;
}

QString versionOfField(const QString& field) {
    static const QRegularExpression described(QStringLiteral("^v(\\d+\\.\\d+)-\\d+-([a-f0-9]+)(?:-dirty)?$"));
    QString version = field.trimmed();
    // Must come before the match, whose pattern is anchored at the end and would fail on a name
    // still carrying ".bin".
    version.remove(BIN);
    const QRegularExpressionMatch m = described.match(version);
    return m.hasMatch() ? m.captured(1) : version;
}

bool passesQuoted(QChar c) {
    return c != QLatin1Char('"') && c != QLatin1Char('%') && c.category() != QChar::Other_Control;
}

bool isSafeName(const QString& name) {
    if (name.isEmpty())
        return false;
    for (const QChar c : name)
        if (!passesQuoted(c))
            return false;
    return true;
}

std::optional<QString> chooseImage(const QStringList& names, const Board& board, const TraceLine& trace) {
    for (const QString& name : names) {
        if (!name.contains(BIN))
            continue;
        const QStringList fields = name.split(QLatin1Char('_'));
        // Four fields mean exactly three underscores, so a further underscore in the free field
        // drops the name.
        if (fields.size() != 4) {
            trace(FORMAT_LINE + QStringLiteral("['") + printable(fields.join(QStringLiteral("', '"))) +
                  QStringLiteral("']"));
            continue;
        }
        if (!isSafeName(name)) {
            trace(QStringLiteral("program name skipped: a double quote, a percent sign or a control "
                                 "character cannot be passed to the upload script. name: ") +
                  printable(name));
            continue;
        }
        // The name holds the revision times ten: 50 stands for 5.0. Dividing 51 by 10.0 rounds to
        // the same double as reading "5.1", so the exact comparison below works. Both numbers are
        // read before the kinds are compared, so a bad revision field throws even in an image for
        // another kind.
        const double fileRevision = number(fields[2], "the PCB revision of a program name") / 10.0;
        const double boardRevision = number(board.pcbRevision, "the board's PCB revision");
        if (fields[0].trimmed().compare(board.kind.trimmed(), Qt::CaseInsensitive) != 0 ||
            fileRevision != boardRevision)
            continue;
        const QString version = versionOfField(fields[3]);
        trace(QStringLiteral("File info: ") + fields[0] + QStringLiteral(" ") +
              QString::number(fileRevision) + QStringLiteral(" ") + version);
        // The first newer image wins, and later names are not examined, so the order of the list
        // decides between several that fit.
        if (isVersionGreater(version, board.version))
            return name;
    }
    return std::nullopt;
}

} // namespace FirmwareImages
