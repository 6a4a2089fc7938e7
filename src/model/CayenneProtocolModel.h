#pragma once
// Decoder of the typed payloads that the boards store in external flash: a
// run of items, each a channel byte, a type byte (one of our unit codes) and
// a big-endian value whose width, sign and scale follow from the type.
// The unit table below is the firmware's wire format: no entry may change.

#include "config/BoardSendingProtocol.h"

#include <QByteArray>
#include <QLatin1String>
#include <QList>
#include <QLoggingCategory>
#include <QString>
#include <QtGlobal>
#include <limits>
#include <optional>
#include <vector>

Q_DECLARE_LOGGING_CATEGORY(lcCayenne)

// The type byte of an item is one of our unit codes.
namespace measureUnit = measurementUnitEnum;

namespace unitSignIndex {
enum : int {
    SIGNED = 0,
    UNSIGNED = 1,
    UNKNOWN_SIGN = 2, // a type the decoder does not know; read as unsigned
};
}

// Values of a DOWNLINK_STATUS item. The decoder keeps the plain number.
namespace downlinkConfirmStatusIndex {
enum : int { RESET = 0, WAIT_FOR_ANSWER = 1, DOWNLINK_CONFIRM = 2, DOWNLINK_ERROR = 3 };
}

namespace CayenneProtocolModel {

// Table look-ups. An unknown type gives 0 / 0 / "UNKNOWN" / UNKNOWN_SIGN and
// a console line, so a firmware with a new type is noticed.
int getUnitByteSize(int unit);
int getScalingFactor(int unit);
QString getUnitName(int unit);
int getUnitSign(int unit);

// Big-endian value of the bytes `array` (at most 7), two's complement for
// a signed unit whose value exceeds the largest positive value of its width.
qint64 convertArrayIntoInt(const QByteArray& array, int channelType);

// Raw value standing for "no value": the largest value the field can hold
// (0 for an unknown type).
qint64 getMaximumByteValue(int channelType);

// The payload's records in order; no list when the payload is cut short
// (then nothing decoded before the cut is kept either).
std::optional<QList<CayenneFormat>> process_cayenne_bytes(const QByteArray& bytes_data);

// A raw value over its unit's divisor, as a real number.
inline double scaled(qint64 raw, int scalingFactor) {
    return static_cast<double>(raw) / static_cast<double>(scalingFactor);
}

// Bulk form of the walk for callers decoding many frames: fills `items`
// (cleared first, its storage reused) and returns false when the payload is
// cut short. Same results as process_cayenne_bytes, without a record per item
// and without console lines: an unknown type (scalingFactor 0) or a cut is
// the caller's to count and report once for all its frames.
struct DecodedItem {
    int channel;
    int unit;          // type byte
    qint64 raw;        // value bytes as an integer (0 for an unknown type)
    int scalingFactor; // 0 for an unknown type
    bool hasValue;     // false for the sentinel and for an unknown type
    // raw / scalingFactor, or NaN; left to the caller that needs it, since
    // the division costs more than the rest of the walk.
    double value() const {
        return hasValue ? scaled(raw, scalingFactor) : std::numeric_limits<double>::quiet_NaN();
    }
};
bool decodePayload(const uchar* data, qsizetype size, std::vector<DecodedItem>& items);

// Unit name of a type without the console line for unknown types.
QLatin1String unitNameText(int unit);

} // namespace CayenneProtocolModel
