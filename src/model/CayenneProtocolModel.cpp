/*
 * Decodes typed payloads into named, scaled values. A single template loop, walk(), steps through
 * the bytes, finds each type's row through an index built at compile time and passes every item to
 * a callback. process_cayenne_bytes() runs it with console tracing and builds records;
 * decodePayload() runs it silently into a reusable vector. The single-value look-ups read the same
 * table, so width, sign and scale agree on both paths.
 */
#include "model/CayenneProtocolModel.h"

#include <array>
#include <limits>
#include <stdexcept>
#include <string_view>

Q_LOGGING_CATEGORY(lcCayenne, "ostrell.cayenne")

namespace {

// How one type is read: byteSize value bytes follow the header, and the integer is divided by
// scalingFactor. The name views a literal, so it stays valid for the whole run.
struct UnitRow {
    int code;
    int byteSize;
    int scalingFactor;
    int sign;
    std::string_view name;
};

constexpr int S = unitSignIndex::SIGNED;
constexpr int U = unitSignIndex::UNSIGNED;

// Row order matters: rowNameString() finds its text by row position, so a row added or moved here
// needs the same change there. Worked example: DEGREES_CELSIUS is 2 signed bytes over 10, so bytes
// 00 EB are 235, read as 23.5.
constexpr UnitRow UNIT_TABLE[] = {
    {measureUnit::WATCHDOG_UNIT, 1, 1, U, "WATCHDOG_UNIT"},
    {measureUnit::ERROR_CODE_UNIT, 1, 1, U, "ERROR_CODE_UNIT"},
    {measureUnit::MILLI_OHM, 3, 1, U, "MILLI_OHM"},
    {measureUnit::MILLI_VOLT, 3, 1000, S, "MILLI_VOLT"},
    {measureUnit::MILLI_AMP, 2, 1000, U, "MILLI_AMP"},
    {measureUnit::DEGREES_CELSIUS, 2, 10, S, "DEGREES_CELSIUS"},
    {measureUnit::DEGREES, 3, 1000, S, "DEGREES"},
    {measureUnit::MILLI_METER, 3, 10000, U, "MILLI_METER"},
    {measureUnit::RELATIVE_HUMIDITY, 1, 2, U, "RELATIVE_HUMIDITY"},
    {measureUnit::KILO_PASCALE, 3, 1000, U, "KILO_PASCALE"},
    {measureUnit::PERCENT, 1, 1, U, "PERCENT"},
    {measureUnit::HARD_FAULT, 1, 1, U, "HARD_FAULT"},
    {measureUnit::FRAME_NUMBER, 4, 1, U, "FRAME_NUMBER"},
    {measureUnit::DOWNLINK_STATUS, 1, 1, U, "DOWNLINK_STATUS"},
    {measureUnit::MICRO_AMP_HOUR, 3, 1, U, "MICRO_AMP_HOUR"},
    {measureUnit::DEGREES_X, 3, 1000, S, "DEGREES_X"},
    {measureUnit::DEGREES_Y, 3, 1000, S, "DEGREES_Y"},
    {measureUnit::DEGREES_Z, 3, 1000, S, "DEGREES_Z"},
    {measureUnit::METER, 3, 10000, U, "METER"},
    {measureUnit::HERTZ, 3, 1000, U, "HERTZ"},
    // Millivolts at 0.01 resolution: the same name as MILLI_VOLT on purpose.
    {measureUnit::MILLI_VOLT_0_01, 3, 100, S, "MILLI_VOLT"},
    {measureUnit::VOLUMETRIC_WATER_CONTENT, 2, 100, U, "VOLUMETRIC_WATER_CONTENT"},
    {measureUnit::MILLI_SIEMENS_PER_CM, 2, 100, U, "MILLI_SIEMENS_PER_CM"},
    {measureUnit::PERMITIVITY, 2, 100, U, "PERMITIVITY"},
};
constexpr int UNIT_COUNT = static_cast<int>(sizeof UNIT_TABLE / sizeof UNIT_TABLE[0]);

// Type byte -> row of UNIT_TABLE, -1 for a type the decoder does not know.
constexpr std::array<signed char, 256> buildIndex() {
    std::array<signed char, 256> index{};
    // Zero is a valid row number, so unused codes must be marked with -1 explicitly.
    for (auto& i : index)
        i = -1;
    // Evaluated at compile time, so a code outside 0 to 255 breaks the build rather than writing
    // out of bounds. Two rows with one code would compile, the later one winning.
    for (int row = 0; row < UNIT_COUNT; ++row)
        index[static_cast<size_t>(UNIT_TABLE[row].code)] = static_cast<signed char>(row);
    return index;
}
constexpr std::array<signed char, 256> UNIT_INDEX = buildIndex();

// Accepts any int, since the public look-ups pass their argument straight through; null means
// unknown type.
const UnitRow* findRow(int unit) {
    if (unit < 0 || unit > 255)
        return nullptr;
    const int row = UNIT_INDEX[static_cast<size_t>(unit)];
    return row < 0 ? nullptr : &UNIT_TABLE[row];
}

// The records carry the name as a QString: literals make copies free.
const QString& rowNameString(const UnitRow* row) {
    static const QString names[] = {
        QStringLiteral("WATCHDOG_UNIT"),
        QStringLiteral("ERROR_CODE_UNIT"),
        QStringLiteral("MILLI_OHM"),
        QStringLiteral("MILLI_VOLT"),
        QStringLiteral("MILLI_AMP"),
        QStringLiteral("DEGREES_CELSIUS"),
        QStringLiteral("DEGREES"),
        QStringLiteral("MILLI_METER"),
        QStringLiteral("RELATIVE_HUMIDITY"),
        QStringLiteral("KILO_PASCALE"),
        QStringLiteral("PERCENT"),
        QStringLiteral("HARD_FAULT"),
        QStringLiteral("FRAME_NUMBER"),
        QStringLiteral("DOWNLINK_STATUS"),
        QStringLiteral("MICRO_AMP_HOUR"),
        QStringLiteral("DEGREES_X"),
        QStringLiteral("DEGREES_Y"),
        QStringLiteral("DEGREES_Z"),
        QStringLiteral("METER"),
        QStringLiteral("HERTZ"),
        QStringLiteral("MILLI_VOLT"),
        QStringLiteral("VOLUMETRIC_WATER_CONTENT"),
        QStringLiteral("MILLI_SIEMENS_PER_CM"),
        QStringLiteral("PERMITIVITY"),
    };
    // Checks the count only. Two names swapped would still compile and mislabel values.
    static_assert(sizeof names / sizeof names[0] == UNIT_COUNT, "one name per unit row");
    static const QString unknown = QStringLiteral("UNKNOWN");
    // The pointer difference is the row number, so row must point into UNIT_TABLE or be null.
    return row ? names[row - UNIT_TABLE] : unknown;
}

// Two bytes give 65535 unsigned and 32767 signed; zero bytes give 0. The shift limits byteSize to
// 7.
constexpr qint64 maximumValue(int byteSize, bool isSigned) {
    const qint64 allOnes = (qint64(1) << (8 * byteSize)) - 1;
    return isSigned ? allOnes >> 1 : allOnes;
}

// count is how many bytes are read, byteSize the width that decides the sign. For 2 signed bytes
// FF 38 the sum is 65336, above 32767, so 65536 is subtracted and the result is -200.
qint64 readBigEndian(const uchar* bytes, int count, int byteSize, bool isSigned) {
    quint64 value = 0;
    for (int i = 0; i < count; ++i)
        value = (value << 8) | bytes[i];
    qint64 result = static_cast<qint64>(value);
    if (isSigned && result > maximumValue(byteSize, true))
        result -= qint64(1) << (8 * byteSize);
    return result;
}

// The one walk over a payload; onItem(channel, type, row, raw, hasValue) per
// item, hasValue false for the sentinel and for an unknown type. With Trace, what is wrong with the payload
// goes to the console as it is met; the bulk decoder leaves that to its caller, which counts it.
template <bool Trace, class OnItem> bool walk(const uchar* data, qsizetype size, OnItem&& onItem) {
    qsizetype p = 0;
    while (p < size) {
        // An item needs its channel and type bytes; a single leftover byte means the payload was
        // cut.
        if (size - p < 2) {
            if constexpr (Trace)
                qCWarning(lcCayenne, "Cayenne: Error frame has incorrect size - 1");
            return false;
        }
        const int channel = data[p];
        const int type = data[p + 1];
        const UnitRow* row = findRow(type);
        // Without a row the value width is unknown, so only the two header bytes are skipped and
        // the walk goes on with the byte right after them.
        if (!row) {
            if constexpr (Trace) {
                // The look-ups print what is missing from the table.
                CayenneProtocolModel::getUnitByteSize(type);
                CayenneProtocolModel::getScalingFactor(type);
                CayenneProtocolModel::getUnitName(type);
            }
            onItem(channel, type, row, qint64(0), false);
            p += 2;
            continue;
        }
        // An item that ends exactly at the end of the payload is still complete. On a cut, earlier
        // items have already reached onItem; the caller decides whether to keep them.
        if (p + 2 + row->byteSize > size) {
            if constexpr (Trace)
                qCWarning(lcCayenne, "Cayenne: Error frame has incorrect size - 2");
            return false;
        }
        const bool isSigned = row->sign == unitSignIndex::SIGNED;
        const qint64 raw = readBigEndian(data + p + 2, row->byteSize, row->byteSize, isSigned);
        // The sentinel is compared after sign correction: for 2 signed bytes 7F FF means no value,
        // while FF FF is an ordinary -1.
        onItem(channel, type, row, raw, raw != maximumValue(row->byteSize, isSigned));
        p += 2 + row->byteSize;
    }
    return true;
}

} // namespace

namespace CayenneProtocolModel {

int getUnitByteSize(int unit) {
    if (const UnitRow* row = findRow(unit))
        return row->byteSize;
    qCWarning(lcCayenne, "getUnitByteSize : Error Mask does not exist, please add it");
    return 0;
}

int getScalingFactor(int unit) {
    if (const UnitRow* row = findRow(unit))
        return row->scalingFactor;
    // The 0 returned next is no usable divisor; callers must test for it before dividing.
    qCWarning(lcCayenne, "getScalingFactor : Error Scaling factor does not exist, please add it");
    return 0;
}

QString getUnitName(int unit) {
    const UnitRow* row = findRow(unit);
    if (!row)
        qCWarning(lcCayenne, "getUnitName : Error unit name does not exist, please add it");
    return rowNameString(row);
}

int getUnitSign(int unit) {
    if (const UnitRow* row = findRow(unit))
        return row->sign;
    qCWarning(lcCayenne, "getUnitSign : Error unit sign does not exist, please add it");
    return unitSignIndex::UNKNOWN_SIGN;
}

qint64 convertArrayIntoInt(const QByteArray& array, int channelType) {
    // Seven bytes stay below 2^56, so the sum fits a qint64 and the width shift stays defined.
    if (array.size() > 7)
        throw std::invalid_argument("convertArrayIntoInt: a value has at most 7 bytes");
    // The sign follows the type's width, not the array's length: FF 38 given for a 3-byte signed
    // type stays 65336, because its limit is 8388607. An empty array gives 0.
    const bool isSigned = getUnitSign(channelType) == unitSignIndex::SIGNED;
    return readBigEndian(reinterpret_cast<const uchar*>(array.constData()), array.size(),
                         getUnitByteSize(channelType), isSigned);
}

qint64 getMaximumByteValue(int channelType) {
    const bool isSigned = getUnitSign(channelType) == unitSignIndex::SIGNED;
    return maximumValue(getUnitByteSize(channelType), isSigned);
}

std::optional<QList<CayenneFormat>> process_cayenne_bytes(const QByteArray& bytes_data) {
    QList<CayenneFormat> records;
    const bool complete =
        walk<true>(reinterpret_cast<const uchar*>(bytes_data.constData()), bytes_data.size(),
                   [&](int channel, int, const UnitRow* row, qint64 raw, bool hasValue) {
                       // hasValue is tested first because row is null for an unknown type; such
                       // items and sentinels both become NaN records.
                       const double value = hasValue ? scaled(raw, row->scalingFactor)
                                                     : std::numeric_limits<double>::quiet_NaN();
                       records.append(CayenneFormat{channel, rowNameString(row), value});
                   });
    // Drops the records gathered before the cut. An empty payload is complete and gives an empty
    // list, not nullopt.
    if (!complete)
        return std::nullopt;
    return records;
}

bool decodePayload(const uchar* data, qsizetype size, std::vector<DecodedItem>& items) {
    // clear() keeps the capacity, so repeated calls with one vector seldom allocate. When false is
    // returned, the vector still holds the items decoded before the cut.
    items.clear();
    return walk<false>(data, size, [&](int channel, int type, const UnitRow* row, qint64 raw, bool hasValue) {
        items.push_back(DecodedItem{channel, type, raw, row ? row->scalingFactor : 0, hasValue});
    });
}

// Returns a view of the table's own characters, with no copy and nothing for the caller to free.
QLatin1String unitNameText(int unit) {
    const UnitRow* row = findRow(unit);
    return row ? QLatin1String(row->name.data(), static_cast<int>(row->name.size()))
               : QLatin1String("UNKNOWN");
}

} // namespace CayenneProtocolModel
