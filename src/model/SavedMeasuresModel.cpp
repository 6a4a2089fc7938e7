/*
 * Turns the text dump of a board's flash into a measures file, one output line for each dump line
 * that holds a frame. writeDump parses the lines in order, and the board kind decides whether a
 * frame is read as fixed 32-bit fields or as typed items. A frame that cannot be decoded still
 * gets its line, without values, and is counted for the summary. The save functions catch what
 * writeDump throws and return it in the result; those given a folder also keep the raw dump.
 */
#include "model/SavedMeasuresModel.h"

#include "model/link/BoardReplyParser.h"

#include "config/BoardKinds.h"
#include "model/CayenneProtocolModel.h"
#include "model/measures/SavedMeasuresFile.h"
#include "text/NumberText.h"
#include "text/UtcTimeText.h"

#include <QDir>
#include <QScopeGuard>
#include <QStringList>
#include <bitset>
#include <charconv>
#include <cstring>
#include <vector>

namespace {

// Five big-endian 32-bit fields, the last one at offset 16.
constexpr int SUMBRA_FRAME_SIZE = 20;

double roundedTo(double value, int decimals) {
    // Rounds the double's exact binary value: 23.455 is stored just below the
    // half and must give 23.45, which scaling by 100 and rounding would miss.
    char text[64];
    // The buffer is ample for the fields rounded here: the largest, 4294967295 / 10000, prints as
    // 429496.7295.
    const auto printed = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    double rounded = value;
    std::from_chars(text, printed.ptr, rounded);
    return rounded;
}

// Each byte is widened before its shift, as a byte of 0x80 or more shifted by 24 would overflow an
// int. 00 01 86 A0 gives 100000.
quint32 bigEndian32(const uchar* p) {
    return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | quint32(p[3]);
}

// Copies without a terminator or a bounds check and returns where the next piece goes; the caller
// must have asked for the room.
char* putText(char* out, const char* text, size_t size) {
    std::memcpy(out, text, size);
    return out + size;
}

// What the decoder could not read, gathered over a whole dump.
struct DecodeCounts {
    int undecodableFrames = 0;
    int framesWithUnknownUnits = 0;
    int unknownUnitItems = 0;
    // One bit per code, so a code met many times is listed once, and the list comes out in
    // ascending order.
    std::bitset<256> unknownCodes;
};

// Room one file line needs besides its items, and each item at most:
// ",255," + the longest unit name + "," + a value.
constexpr size_t LINE_HEAD_ROOM = UtcTimeText::SIZE + 16;
constexpr size_t ITEM_ROOM = 8 + 32 + MAX_NUMBER_TEXT;

// The frame's line with its line end, written as formatForTxtFiles gives it
// without a record or a QString per item; false when the payload gave no values.
bool writeTypedLine(SavedMeasuresFile::Writer& writer, UtcTimeText::DayCachedWriter& times,
                    const DumpLineParser::Fields& frame, const QByteArray& devEuiBytes,
                    std::vector<CayenneProtocolModel::DecodedItem>& items, DecodeCounts& counts) {
    // items is the caller's buffer, used again for every frame to spare an allocation each time.
    const bool decoded = CayenneProtocolModel::decodePayload(
        frame.payload.data(), static_cast<qsizetype>(frame.payload.size()), items);
    // Items read before the fault are dropped, so a frame cut short gives a line with only its
    // time and DevEUI.
    if (!decoded)
        items.clear();
    // Room for the longest possible line is asked for once, and everything after writes unchecked.
    // Anything added to the line must be added to the room constants: the 16 spare bytes of the
    // head now cover the 10 of ",NA,NA,NA," and the 2 of the line end.
    char* out =
        writer.room(LINE_HEAD_ROOM + static_cast<size_t>(devEuiBytes.size()) + ITEM_ROOM * items.size());
    out = times.write(frame.seconds, out);
    out = putText(out, ",NA,NA,NA,", 10);
    out = putText(out, devEuiBytes.constData(), static_cast<size_t>(devEuiBytes.size()));
    int unknownItems = 0;
    for (const auto& item : items) {
        // A scaling factor of 0 marks an unknown unit. The item is still written, and the mask
        // keeps its code within the 256 bits.
        if (item.scalingFactor == 0) {
            ++unknownItems;
            counts.unknownCodes.set(static_cast<size_t>(item.unit & 0xFF));
        }
        *out++ = ',';
        out = writeWholeText(out, static_cast<unsigned>(item.channel));
        *out++ = ',';
        const QLatin1String unit = CayenneProtocolModel::unitNameText(item.unit);
        out = putText(out, unit.data(), static_cast<size_t>(unit.size()));
        *out++ = ',';
        out = item.hasValue ? writeQuotientText(out, item.raw, item.scalingFactor) : putText(out, "nan", 3);
    }
    out = putText(out, "\r\n", 2);
    writer.advance(out);
    // A frame with three unknown items adds 1 to the frames and 3 to the items.
    if (unknownItems > 0) {
        ++counts.framesWithUnknownUnits;
        counts.unknownUnitItems += unknownItems;
    }
    return decoded;
}

bool writeSumbraLine(SavedMeasuresFile::Writer& writer, const DumpLineParser::Fields& frame,
                     const QString& devEui) {
    // fromRawData does not copy the payload; that holds because the array is used only during this
    // call, while the frame is alive.
    const auto records = SavedMeasuresModel::process_sumbra_bytes(QByteArray::fromRawData(
        reinterpret_cast<const char*>(frame.payload.data()), static_cast<int>(frame.payload.size())));
    char time[UtcTimeText::SIZE];
    UtcTimeText::write(frame.seconds, time);
    // A frame that is too short gives an empty list here, hence a line without values.
    const QByteArray line = SavedMeasuresFile::toWindows1252(SavedMeasuresModel::formatForTxtFiles(
        records.value_or(QList<CayenneFormat>()), devEui, QString::fromLatin1(time, UtcTimeText::SIZE)));
    char* out = writer.room(static_cast<size_t>(line.size()) + 2);
    out = putText(out, line.constData(), static_cast<size_t>(line.size()));
    writer.advance(putText(out, "\r\n", 2));
    return records.has_value();
}

// Parses, decodes and writes; throws at the first fault. result holds the
// counts up to there either way.
void writeDump(const QByteArray& dumpText, const QString& boardKind, const QString& devEui,
               const QString& path, bool makeFolder, SavedMeasuresModel::SaveResult& result) {
    // A kind the catalogue does not know stores typed items like most boards.
    const BoardKind* kind = findBoardKind(boardKind);
    // Tests the pointer first: it is null for an unknown kind, which then goes the typed way.
    const bool sumbraFrames = kind && kind->payload == PayloadLayout::SumbraFrame;
    const QByteArray devEuiBytes = SavedMeasuresFile::toWindows1252(devEui);

    SavedMeasuresFile::Writer writer(path, makeFolder);
    UtcTimeText::DayCachedWriter times;
    DumpLineParser::Fields frame;
    std::vector<CayenneProtocolModel::DecodedItem> items;
    DecodeCounts counts;
    // Runs on a normal return and on a throw alike, so the result has its counts in both cases. It
    // must stay declared after the writer and the counts: it is then destroyed before them and can
    // still read them.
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
    // p may equal end: after a final line feed, or for an empty dump, the parser gets one last
    // empty line. Text without a final line feed is read up to end, and the loop then breaks.
    while (p <= end) {
        const char* lineFeed = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
        const char* lineEnd = lineFeed ? lineFeed : end;
        // Counts every line from 1, also those without a frame, so that the number given to the
        // parser is the line's place in the dump.
        ++lineNumber;
        if (DumpLineParser::parse(p, lineEnd, lineNumber, frame)) {
            const bool decoded = sumbraFrames
                                     ? writeSumbraLine(writer, frame, devEui)
                                     : writeTypedLine(writer, times, frame, devEuiBytes, items, counts);
            if (!decoded)
                ++counts.undecodableFrames;
            // Undecodable frames count as well, which makes this the total for the "of %2 frames"
            // in the summary.
            ++result.linesWritten;
        }
        if (!lineFeed)
            break;
        p = lineFeed + 1;
    }
    // A dump without a single frame is no failure: nothing is committed and the path stays empty.
    if (result.linesWritten == 0)
        return;
    // Reached only when every line went through. The path is set after it, so a path in the result
    // means that the commit did not throw.
    writer.commit();
    result.path = QDir::toNativeSeparators(path);
}

} // namespace

namespace SavedMeasuresModel {

// Bytes beyond the 20th are ignored. The records do not follow the order of the bytes: TiltZ is
// the last field, after the temperature at 8 and the frame number at 12.
std::optional<QList<CayenneFormat>> process_sumbra_bytes(const QByteArray& byte_data) {
    if (byte_data.size() < SUMBRA_FRAME_SIZE)
        return std::nullopt;
    const auto* bytes = reinterpret_cast<const uchar*>(byte_data.constData());
    // A raw temperature of 234567 gives 23.4567, rounded to 23.46; the frame number is neither
    // scaled nor rounded.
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

// Gives the line without its line end: the fixed head, then channel, unit and value for each
// record. writeTypedLine builds the same layout by hand, so a change here must be made there too.
QString formatForTxtFiles(const QList<CayenneFormat>& dataList, const QString& devEui,
                          const QString& timestamp) {
    QString line = timestamp + QStringLiteral(",NA,NA,NA,") + devEui;
    for (const CayenneFormat& record : dataList) {
        line += QLatin1Char(',') + QString::number(record.channel) + QLatin1Char(',') + record.unit +
                QLatin1Char(',') + numberQText(record.data);
    }
    return line;
}

// Empty when every frame was decoded and every unit known, so a caller can test it for something
// to tell.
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

// True only when the text's last line is complete, starts with the marker and holds a code that
// can be parsed.
bool dumpEnded(const QByteArray& dumpText) {
    static const QByteArray marker = QByteArrayLiteral("errorCode: ");
    if (!dumpText.endsWith('\n'))
        return false;
    // The search starts before the final line feed. With no earlier one it gives -1, so the line
    // starts at 0. For "x\nerrorCode: 0\n", 15 bytes long, it starts at 13 and finds 1: the last
    // line begins at 2 and the code at 13.
    const int lastLine = dumpText.lastIndexOf('\n', dumpText.size() - 2) + 1;
    // The marker must stand at the very start of the line, not further along it.
    if (dumpText.indexOf(marker, lastLine) != lastLine)
        return false;
    const int codeStart = lastLine + marker.size();
    try {
        // The code's value is not used: that it can be parsed is enough, and the parser's
        // exception means no.
        BoardReply::parseResultCode(std::string_view(dumpText.constData() + codeStart,
                                                     static_cast<size_t>(dumpText.size() - codeStart)));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// What writeDump throws is not passed on: callers must look at failure. The counts up to the fault
// stay in the result.
SaveResult saveDump(const QByteArray& dumpText, const QString& boardKind, const QString& devEui,
                    const QString& folder, const QDateTime& localNow) {
    const QString name = SavedMeasuresFile::fileName(localNow, devEui);
    SaveResult result;
    try {
        writeDump(dumpText, boardKind, devEui, QDir(folder).filePath(name), true, result);
    } catch (...) {
        result.failure = std::current_exception();
        // Named after the measures file, so the two can be matched.
        result.rawDumpPath =
            SavedMeasuresFile::keepRawDump(dumpText, folder, SavedMeasuresFile::rawDumpFileName(name));
    }
    return result;
}

SaveResult saveBoardDump(const QByteArray& dumpText, const QString& boardKind, const QString& devEui,
                         const QString& folder, const QDateTime& localNow) {
    // On a failure the raw dump has already been kept in there. The branch below therefore serves
    // only a dump that was read without a fault but stopped early; it can have both a measures
    // file and a raw copy.
    SaveResult result = saveDump(dumpText, boardKind, devEui, folder, localNow);
    result.incomplete = !dumpEnded(dumpText);
    // A dump that stopped early is kept too: it is all there is until the
    // flash is read again.
    if (result.incomplete && !result.failure)
        result.rawDumpPath = SavedMeasuresFile::keepRawDump(
            dumpText, folder,
            SavedMeasuresFile::rawDumpFileName(SavedMeasuresFile::fileName(localNow, devEui)));
    return result;
}

// Writes to the exact path given, without asking the writer to make its folder, and keeps no raw
// copy on a failure.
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
