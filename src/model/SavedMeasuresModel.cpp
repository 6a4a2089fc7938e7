#include "model/SavedMeasuresModel.h"

#include "config/NumberText.h"
#include "config/configFileUi.h"
#include "model/CayenneProtocolModel.h"
#include "model/SerialErrors.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QScopeGuard>
#include <QStringList>
#include <QTemporaryFile>
#include <QTextCodec>
#include <QVector>
#include <array>
#include <bitset>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>
#ifdef Q_OS_LINUX
#include <fcntl.h>
#endif

Q_LOGGING_CATEGORY(lcSavedMeasures, "ostrell.savedmeasures")

namespace {

constexpr int SUMBRA_FRAME_SIZE = 20;
constexpr int TIME_TEXT_SIZE = 24;              // yyyy-MM-dd HH:mm:ss+0000
constexpr qint64 FIRST_SECOND = -62135596800LL; // 0001-01-01 00:00:00
constexpr qint64 LAST_SECOND = 253402300799LL;  // 9999-12-31 23:59:59
// Output is handed to the file in chunks of about this size.
constexpr size_t WRITE_CHUNK = 1 << 20;

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
bool isAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

constexpr std::array<signed char, 256> buildHexTable() {
    std::array<signed char, 256> table{};
    for (auto& v : table)
        v = -1;
    for (int i = 0; i < 10; ++i)
        table[static_cast<size_t>('0' + i)] = static_cast<signed char>(i);
    for (int i = 0; i < 6; ++i) {
        table[static_cast<size_t>('a' + i)] = static_cast<signed char>(10 + i);
        table[static_cast<size_t>('A' + i)] = static_cast<signed char>(10 + i);
    }
    return table;
}
constexpr std::array<signed char, 256> HEX_TABLE = buildHexTable();

int hexValue(char c) {
    return HEX_TABLE[static_cast<unsigned char>(c)];
}

// A field of one or more letters and nothing else, in any script.
bool isLettersOnly(const char* b, const char* e) {
    if (b == e)
        return false;
    bool ascii = true;
    for (const char* p = b; p != e; ++p) {
        if (static_cast<unsigned char>(*p) >= 0x80)
            ascii = false;
        else if (!isAsciiLetter(*p))
            return false;
    }
    if (ascii)
        return true;
    const QVector<uint> codePoints = QString::fromUtf8(b, static_cast<int>(e - b)).toUcs4();
    for (uint c : codePoints)
        if (!QChar::isLetter(c))
            return false;
    return true;
}

// Next ", " from b, or e. Fields are short: a plain loop beats memchr here.
const char* findSeparator(const char* b, const char* e) {
    for (const char* p = b; p + 1 < e; ++p)
        if (p[0] == ',' && p[1] == ' ')
            return p;
    return e;
}

[[noreturn]] void lineFailure(int lineNumber, const char* what, const char* fieldBegin,
                              const char* fieldEnd) {
    constexpr int shown = 40;
    QByteArray field(fieldBegin, static_cast<int>(fieldEnd - fieldBegin));
    const bool cut = field.size() > shown;
    QString text = QString::fromUtf8(field.left(shown));
    if (cut)
        text += QStringLiteral("...");
    throw ProtocolError(QStringLiteral("Flash dump line %1: %2 \"%3\"")
                            .arg(lineNumber)
                            .arg(QString::fromLatin1(what), text)
                            .toStdString());
}

// Whole decimal number with one optional sign, surrounded by optional white
// space; false when it is not one or does not fit in 64 bits.
bool parseWhole(const char* b, const char* e, qint64& value) {
    while (b < e && isSpace(*b))
        ++b;
    while (e > b && isSpace(e[-1]))
        --e;
    bool negative = false;
    if (b < e && (*b == '+' || *b == '-')) {
        negative = *b == '-';
        ++b;
    }
    if (b == e)
        return false;
    quint64 magnitude = 0;
    for (const char* p = b; p != e; ++p) {
        const unsigned digit = static_cast<unsigned char>(*p) - unsigned('0');
        if (digit > 9 || __builtin_mul_overflow(magnitude, 10u, &magnitude) ||
            __builtin_add_overflow(magnitude, digit, &magnitude))
            return false;
    }
    constexpr quint64 LARGEST = static_cast<quint64>(std::numeric_limits<qint64>::max());
    if (magnitude > LARGEST + (negative ? 1 : 0))
        return false;
    value = negative ? static_cast<qint64>(0 - magnitude) : static_cast<qint64>(magnitude);
    return true;
}

// Days since 1970-01-01 to year, month, day (proleptic Gregorian).
void civilFromDays(qint64 z, qint64& y, unsigned& m, unsigned& d) {
    z += 719468;
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<qint64>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
}

void putDigits(char* out, unsigned value, int width) {
    for (int i = width - 1; i >= 0; --i) {
        out[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
}

// seconds must lie in [FIRST_SECOND, LAST_SECOND].
void writeTimeText(qint64 seconds, char* out) {
    qint64 days = seconds / 86400;
    qint64 rest = seconds % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    qint64 year;
    unsigned month, day;
    civilFromDays(days, year, month, day);
    const unsigned secondOfDay = static_cast<unsigned>(rest);
    putDigits(out, static_cast<unsigned>(year), 4);
    out[4] = '-';
    putDigits(out + 5, month, 2);
    out[7] = '-';
    putDigits(out + 8, day, 2);
    out[10] = ' ';
    putDigits(out + 11, secondOfDay / 3600, 2);
    out[13] = ':';
    putDigits(out + 14, secondOfDay / 60 % 60, 2);
    out[16] = ':';
    putDigits(out + 17, secondOfDay % 60, 2);
    std::memcpy(out + 19, "+0000", 5);
}

// Time texts of frames in dump order, where most share their day with the
// frame before: the date is worked out once a day.
class TimeTextWriter {
public:
    // seconds must lie in [FIRST_SECOND, LAST_SECOND].
    char* write(qint64 seconds, char* out) {
        qint64 days = seconds / 86400;
        qint64 rest = seconds % 86400;
        if (rest < 0) {
            rest += 86400;
            --days;
        }
        if (days != day_) {
            writeTimeText(days * 86400, date_);
            day_ = days;
        }
        std::memcpy(out, date_, 11);
        const unsigned secondOfDay = static_cast<unsigned>(rest);
        putDigits(out + 11, secondOfDay / 3600, 2);
        out[13] = ':';
        putDigits(out + 14, secondOfDay / 60 % 60, 2);
        out[16] = ':';
        putDigits(out + 17, secondOfDay % 60, 2);
        std::memcpy(out + 19, "+0000", 5);
        return out + TIME_TEXT_SIZE;
    }

private:
    qint64 day_ = std::numeric_limits<qint64>::min();
    char date_[TIME_TEXT_SIZE];
};

// One frame as parsed from a dump line; the payload buffer is reused.
struct FrameFields {
    qint64 size = 0;
    qint64 seconds = 0;
    std::vector<uchar> payload;
};

// False for a line that is not a frame. Throws ProtocolError for a frame line
// whose fields are malformed.
bool parseFrameLine(const char* b, const char* e, int lineNumber, FrameFields& frame) {
    if (e > b && e[-1] == '\r')
        --e;
    const char* sep1 = findSeparator(b, e);
    if (sep1 == e)
        return false;
    const char* field2 = sep1 + 2;
    const char* sep2 = findSeparator(field2, e);
    if (sep2 == e)
        return false;
    const char* field3 = sep2 + 2;
    // A line of four fields or more is no frame. A frame's payload holds no
    // comma, so that is looked for only when the line does not read as one.
    auto fail = [&](const char* what, const char* fieldBegin, const char* fieldEnd) {
        if (findSeparator(field3, e) != e)
            return false;
        lineFailure(lineNumber, what, fieldBegin, fieldEnd);
    };
    if (isLettersOnly(b, sep1) || isLettersOnly(field2, sep2) || isLettersOnly(field3, e))
        return false;

    if (!parseWhole(b, sep1, frame.size))
        return fail("the size is not a whole number:", b, sep1);

    if (!parseWhole(field2, sep2, frame.seconds))
        return fail("the timestamp is not a whole number:", field2, sep2);
    if (frame.seconds < FIRST_SECOND || frame.seconds > LAST_SECOND)
        return fail("the timestamp cannot be converted to a date:", field2, sep2);

    frame.payload.resize(static_cast<size_t>(e - field3) / 2);
    uchar* byte = frame.payload.data();
    for (const char* p = field3; p != e;) {
        const int high = hexValue(*p);
        if (high < 0) {
            if (!isSpace(*p))
                return fail("the payload is not hexadecimal text:", field3, e);
            ++p;
            continue;
        }
        const int low = p + 1 == e ? -1 : hexValue(p[1]);
        if (low < 0) {
            if (p + 1 == e || isSpace(p[1]))
                return fail("the payload has an odd number of hexadecimal digits:", field3, e);
            return fail("the payload is not hexadecimal text:", field3, e);
        }
        *byte++ = static_cast<uchar>(high << 4 | low);
        p += 2;
    }
    frame.payload.resize(static_cast<size_t>(byte - frame.payload.data()));
    return true;
}

QByteArray toWindows1252(const QString& text) {
    static QTextCodec* const codec = QTextCodec::codecForName("Windows-1252");
    return codec ? codec->fromUnicode(text) : text.toLatin1();
}

double roundedTo(double value, int decimals) {
    // Rounds the double's exact binary value: 23.455 is stored just below the
    // half and must give 23.45, which scaling by 100 and rounding would miss.
    char text[64];
    const auto printed = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    double rounded = value;
    std::from_chars(text, printed.ptr, rounded);
    return rounded;
}

quint32 bigEndian32(const uchar* p) {
    return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | quint32(p[3]);
}

char* putUnsigned(char* out, quint64 value) {
    int count = 1;
    for (quint64 rest = value; rest >= 10; rest /= 10)
        ++count;
    char* digit = out + count;
    do {
        *--digit = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value);
    return out + count;
}

char* putText(char* out, const char* text, size_t size) {
    std::memcpy(out, text, size);
    return out + size;
}

// Longest value text: a sign, 17 digits, a point and an exponent.
constexpr size_t MAX_VALUE_TEXT = 32;

// The value text of an item (raw / divisor, or nan), written from the integer: the same text
// numberText gives for the quotient, at a fraction of its cost. An integer
// below 1e14 divided by 1, 2 or a power of ten up to 10000 is a decimal of at
// most 15 significant digits, which reads back to the quotient's double and
// no shorter decimal does, so it is the shortest round-trip form; it is also
// inside the range written without an exponent. Anything else goes to
// numberText.
char* putScaledValue(char* out, const CayenneProtocolModel::DecodedItem& item) {
    constexpr quint64 EXACT_LIMIT = 100000000000000ULL; // 1e14
    if (!item.hasValue)
        return putText(out, "nan", 3);
    const qint64 raw = item.raw;
    const int divisor = item.scalingFactor;
    const quint64 magnitude = raw < 0 ? 0 - static_cast<quint64>(raw) : static_cast<quint64>(raw);
    int decimals = -1;
    switch (divisor) {
    case 1:
        decimals = 0;
        break;
    case 10:
        decimals = 1;
        break;
    case 100:
        decimals = 2;
        break;
    case 1000:
        decimals = 3;
        break;
    case 10000:
        decimals = 4;
        break;
    default:
        break;
    }
    if (magnitude >= EXACT_LIMIT || (decimals < 0 && divisor != 2)) {
        const std::string text = numberText(item.value());
        return putText(out, text.data(), std::min(text.size(), MAX_VALUE_TEXT));
    }
    if (raw < 0)
        *out++ = '-';
    if (divisor == 2) {
        out = putUnsigned(out, magnitude / 2);
        return putText(out, magnitude % 2 ? ".5" : ".0", 2);
    }
    quint64 scale = 1;
    for (int i = 0; i < decimals; ++i)
        scale *= 10;
    out = putUnsigned(out, magnitude / scale);
    *out++ = '.';
    quint64 fraction = magnitude % scale;
    if (fraction == 0) {
        *out++ = '0';
        return out;
    }
    int digits = decimals;
    while (fraction % 10 == 0) {
        fraction /= 10;
        --digits;
    }
    for (int i = digits - 1; i >= 0; --i) {
        out[i] = static_cast<char>('0' + fraction % 10);
        fraction /= 10;
    }
    return out + digits;
}

// Output of one save: lines are written straight into a buffer handed to the
// file in chunks. The file is a temporary one until commit replaces the
// target with it, so a save that fails half-way leaves neither a partial file
// nor a lost one. With makeFolder, a missing folder is made when the first
// chunk is due.
class DumpFileWriter {
public:
    DumpFileWriter(const QString& path, bool makeFolder)
        : path_(path), file_(path), makeFolder_(makeFolder), buffer_(WRITE_CHUNK + 65536) {}

    bool folderCreated() const { return folderCreated_; }

    // Room for at least `size` bytes; the caller writes there and passes the
    // end of what it wrote to advance.
    char* room(size_t size) {
        if (used_ + size > buffer_.size()) {
            flush();
            if (size > buffer_.size())
                buffer_.resize(size);
        }
        return buffer_.data() + used_;
    }
    void advance(const char* end) {
        used_ = static_cast<size_t>(end - buffer_.data());
        if (used_ >= WRITE_CHUNK)
            flush();
    }

    void commit() {
        flush();
        if (file_.isOpen() && !file_.commit())
            fail("Cannot write the file");
    }

private:
    void flush() {
        if (used_ == 0)
            return;
        if (!file_.isOpen()) {
            makeFolder();
            if (!file_.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
                fail("Cannot create the file");
        }
        const qint64 size = static_cast<qint64>(used_);
        if (file_.write(buffer_.data(), size) != size)
            fail("Cannot write the file");
#ifdef Q_OS_LINUX
        // Started now, the write-back overlaps the decoding: the sync that
        // commit makes then finds little left to wait for.
        ::sync_file_range(static_cast<int>(file_.handle()), written_, size, SYNC_FILE_RANGE_WRITE);
#endif
        written_ += size;
        used_ = 0;
    }

    void makeFolder() {
        const QString folder = QFileInfo(path_).absolutePath();
        if (!makeFolder_ || QFileInfo(folder).isDir())
            return;
        if (!QDir().mkpath(folder))
            throw std::runtime_error(QStringLiteral("Cannot create the folder %1")
                                         .arg(QDir::toNativeSeparators(folder))
                                         .toStdString());
        folderCreated_ = true;
        qCInfo(lcSavedMeasures).noquote() << "Created the folder" << QDir::toNativeSeparators(folder);
    }

    [[noreturn]] void fail(const char* what) {
        throw std::runtime_error(
            QStringLiteral("%1 %2: %3")
                .arg(QString::fromLatin1(what), QDir::toNativeSeparators(path_), file_.errorString())
                .toStdString());
    }

    QString path_;
    QSaveFile file_;
    bool makeFolder_;
    bool folderCreated_ = false;
    std::vector<char> buffer_;
    size_t used_ = 0;
    qint64 written_ = 0;
};

// What the decoder could not read, gathered over a whole dump.
struct DecodeCounts {
    int undecodableFrames = 0;
    int framesWithUnknownUnits = 0;
    int unknownUnitItems = 0;
    std::bitset<256> unknownCodes;
};

// Room one file line needs besides its items, and each item at most:
// ",255," + the longest unit name + "," + a value.
constexpr size_t LINE_HEAD_ROOM = TIME_TEXT_SIZE + 16;
constexpr size_t ITEM_ROOM = 8 + 32 + MAX_VALUE_TEXT;

// The frame's line with its line end; false when the payload gave no values.
bool writeTypedLine(DumpFileWriter& writer, TimeTextWriter& times, const FrameFields& frame,
                    const QByteArray& devEuiBytes, std::vector<CayenneProtocolModel::DecodedItem>& items,
                    DecodeCounts& counts) {
    const bool decoded = CayenneProtocolModel::decodePayload(
        frame.payload.data(), static_cast<qsizetype>(frame.payload.size()), items);
    if (!decoded)
        items.clear();
    char* out =
        writer.room(LINE_HEAD_ROOM + static_cast<size_t>(devEuiBytes.size()) + ITEM_ROOM * items.size());
    out = times.write(frame.seconds, out);
    out = putText(out, ",NA,NA,NA,", 10);
    out = putText(out, devEuiBytes.constData(), static_cast<size_t>(devEuiBytes.size()));
    int unknownItems = 0;
    for (const auto& item : items) {
        if (item.scalingFactor == 0) {
            ++unknownItems;
            counts.unknownCodes.set(static_cast<size_t>(item.unit & 0xFF));
        }
        *out++ = ',';
        out = putUnsigned(out, static_cast<unsigned>(item.channel));
        *out++ = ',';
        const QLatin1String unit = CayenneProtocolModel::unitNameText(item.unit);
        out = putText(out, unit.data(), static_cast<size_t>(unit.size()));
        *out++ = ',';
        out = putScaledValue(out, item);
    }
    out = putText(out, "\r\n", 2);
    writer.advance(out);
    if (unknownItems > 0) {
        ++counts.framesWithUnknownUnits;
        counts.unknownUnitItems += unknownItems;
    }
    return decoded;
}

bool writeSumbraLine(DumpFileWriter& writer, const FrameFields& frame, const QString& devEui) {
    const auto records = SavedMeasuresModel::process_sumbra_bytes(QByteArray::fromRawData(
        reinterpret_cast<const char*>(frame.payload.data()), static_cast<int>(frame.payload.size())));
    char time[TIME_TEXT_SIZE];
    writeTimeText(frame.seconds, time);
    const QByteArray line = toWindows1252(SavedMeasuresModel::formatForTxtFiles(
        records.value_or(QList<CayenneFormat>()), devEui, QString::fromLatin1(time, TIME_TEXT_SIZE)));
    char* out = writer.room(static_cast<size_t>(line.size()) + 2);
    out = putText(out, line.constData(), static_cast<size_t>(line.size()));
    writer.advance(putText(out, "\r\n", 2));
    return records.has_value();
}

// Parses, decodes and writes; throws at the first fault. result holds the
// counts up to there either way.
void writeDump(const QByteArray& dumpText, const QString& boardKind, const QString& devEui,
               const QString& path, bool makeFolder, SavedMeasuresModel::SaveResult& result) {
    const bool sumbra = boardKind == BoardName::SUMBRA;
    const QByteArray devEuiBytes = toWindows1252(devEui);

    DumpFileWriter writer(path, makeFolder);
    TimeTextWriter times;
    FrameFields frame;
    std::vector<CayenneProtocolModel::DecodedItem> items;
    DecodeCounts counts;
    const auto gatherCounts = qScopeGuard([&] {
        result.undecodableFrames = counts.undecodableFrames;
        result.framesWithUnknownUnits = counts.framesWithUnknownUnits;
        result.unknownUnitItems = counts.unknownUnitItems;
        result.unknownUnitCodes.clear();
        for (int code = 0; code < 256; ++code)
            if (counts.unknownCodes.test(static_cast<size_t>(code)))
                result.unknownUnitCodes.append(code);
        result.folderCreated = writer.folderCreated();
    });

    const char* p = dumpText.constData();
    const char* const end = p + dumpText.size();
    int lineNumber = 0;
    while (p <= end) {
        const char* lineFeed = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
        const char* lineEnd = lineFeed ? lineFeed : end;
        ++lineNumber;
        if (parseFrameLine(p, lineEnd, lineNumber, frame)) {
            const bool decoded = sumbra ? writeSumbraLine(writer, frame, devEui)
                                        : writeTypedLine(writer, times, frame, devEuiBytes, items, counts);
            if (!decoded)
                ++counts.undecodableFrames;
            ++result.linesWritten;
        }
        if (!lineFeed)
            break;
        p = lineFeed + 1;
    }
    if (result.linesWritten == 0)
        return;
    writer.commit();
    result.path = QDir::toNativeSeparators(path);
}

// Name of the kept dump text beside the file named savedName.
QString rawDumpFileName(const QString& savedName) {
    return QFileInfo(savedName).completeBaseName() + QStringLiteral(" - raw dump.txt");
}

// The dump text as received, in `name` inside folder or else in the temporary
// folder under a name no other run can take. The path, or empty when neither
// place took it.
QString keepRawDump(const QByteArray& dumpText, const QString& folder, const QString& name) {
    if (QDir().mkpath(folder)) {
        QSaveFile beside(QDir(folder).filePath(name));
        if (beside.open(QIODevice::WriteOnly) && beside.write(dumpText) == dumpText.size() && beside.commit())
            return QDir::toNativeSeparators(beside.fileName());
        qCWarning(lcSavedMeasures).noquote()
            << "Cannot keep the raw dump in" << QDir::toNativeSeparators(beside.fileName()) << ":"
            << beside.errorString();
    }
    QTemporaryFile temporary(QDir(QDir::tempPath()).filePath(QStringLiteral("ostrell-raw-dump-XXXXXX.txt")));
    temporary.setAutoRemove(false);
    if (temporary.open() && temporary.write(dumpText) == dumpText.size() && temporary.flush()) {
        temporary.close();
        return QDir::toNativeSeparators(temporary.fileName());
    }
    qCWarning(lcSavedMeasures).noquote()
        << "Cannot keep the raw dump in the temporary folder either:" << temporary.errorString();
    if (!temporary.fileName().isEmpty())
        temporary.remove();
    return QString();
}

} // namespace

namespace SavedMeasuresModel {

std::optional<QList<CayenneFormat>> process_sumbra_bytes(const QByteArray& byte_data) {
    if (byte_data.size() < SUMBRA_FRAME_SIZE)
        return std::nullopt;
    const auto* bytes = reinterpret_cast<const uchar*>(byte_data.constData());
    auto field = [&](int offset) { return static_cast<double>(bigEndian32(bytes + offset)); };
    return QList<CayenneFormat>{
        {0, QStringLiteral("TiltX(\u00B0)"), roundedTo(field(0) / 10000, 4)},
        {0, QStringLiteral("TiltY(\u00B0)"), roundedTo(field(4) / 10000, 4)},
        {0, QStringLiteral("TiltZ(\u00B0)"), roundedTo(field(16) / 10000, 4)},
        {0, QStringLiteral("Temperature(\u00B0C)"), roundedTo(field(8) / 10000, 2)},
        {0, QStringLiteral("Frame number"), field(12)},
    };
}

std::optional<QList<CayenneFormat>> process_cayenne_bytes(const QByteArray& bytes_data) {
    return CayenneProtocolModel::process_cayenne_bytes(bytes_data);
}

QString formatForTxtFiles(const QList<CayenneFormat>& dataList, const QString& devEui,
                          const QString& timestamp) {
    QString line = timestamp + QStringLiteral(",NA,NA,NA,") + devEui;
    for (const CayenneFormat& record : dataList) {
        line += QLatin1Char(',') + QString::number(record.channel) + QLatin1Char(',') + record.unit +
                QLatin1Char(',') + numberQText(record.data);
    }
    return line;
}

QString utcTimeText(qint64 secondsSinceEpoch) {
    if (secondsSinceEpoch < FIRST_SECOND || secondsSinceEpoch > LAST_SECOND)
        throw std::out_of_range("utcTimeText: the time lies outside the years 1 to 9999");
    char text[TIME_TEXT_SIZE];
    writeTimeText(secondsSinceEpoch, text);
    return QString::fromLatin1(text, TIME_TEXT_SIZE);
}

std::optional<DumpFrame> parseDumpLine(const QByteArray& line, int lineNumber) {
    FrameFields fields;
    if (!parseFrameLine(line.constData(), line.constData() + line.size(), lineNumber, fields))
        return std::nullopt;
    DumpFrame frame;
    frame.size = fields.size;
    frame.timestamp = utcTimeText(fields.seconds);
    frame.payload = QByteArray(reinterpret_cast<const char*>(fields.payload.data()),
                               static_cast<int>(fields.payload.size()));
    return frame;
}

QString savedFileName(const QDateTime& localNow, const QString& devEui) {
    // The DevEUI comes from the board: it may name the file, never its folder.
    QString safeDevEui = devEui;
    for (QChar& c : safeDevEui) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') ||
            c == QLatin1Char('*') || c == QLatin1Char('?') || c == QLatin1Char('"') ||
            c == QLatin1Char('<') || c == QLatin1Char('>') || c == QLatin1Char('|') || c.unicode() < 0x20)
            c = QLatin1Char('_');
    }
    return localNow.toString(QStringLiteral("yyyy-MM-dd HH'h'mm'm'ss's'")) + QStringLiteral(" - ") +
           safeDevEui + QStringLiteral(".txt");
}

QString SaveResult::decodingSummary() const {
    QStringList parts;
    if (framesWithUnknownUnits > 0) {
        QStringList codes;
        for (int code : unknownUnitCodes)
            codes << QString::number(code);
        parts << QStringLiteral("%1 of %2 frames hold items of an unknown unit code (%3 items, codes %4), "
                                "written as UNKNOWN with the value nan")
                     .arg(framesWithUnknownUnits)
                     .arg(linesWritten)
                     .arg(unknownUnitItems)
                     .arg(codes.join(QStringLiteral(", ")));
    }
    if (undecodableFrames > 0)
        parts << QStringLiteral("%1 of %2 frames are cut short, written without values")
                     .arg(undecodableFrames)
                     .arg(linesWritten);
    if (parts.isEmpty())
        return QString();
    return QStringLiteral("Flash dump: ") + parts.join(QStringLiteral("; "));
}

SaveResult saveDump(const QByteArray& dumpText, const QString& boardKind, const QString& devEui,
                    const QString& folder, const QDateTime& localNow) {
    const QString name = savedFileName(localNow, devEui);
    SaveResult result;
    try {
        writeDump(dumpText, boardKind, devEui, QDir(folder).filePath(name), true, result);
    } catch (...) {
        result.failure = std::current_exception();
        result.rawDumpPath = keepRawDump(dumpText, folder, rawDumpFileName(name));
    }
    return result;
}

SaveResult saveDumpToFile(const QByteArray& dumpText, const QString& boardKind, const QString& devEui,
                          const QString& path) {
    SaveResult result;
    try {
        writeDump(dumpText, boardKind, devEui, path, false, result);
    } catch (...) {
        result.failure = std::current_exception();
    }
    return result;
}

} // namespace SavedMeasuresModel
