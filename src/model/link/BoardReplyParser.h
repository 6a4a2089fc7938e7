#pragma once
// Pure functions between board reply texts and records, and the command
// texts built from records. No port involved, so they are tested and fuzzed
// on their own. Malformed replies throw ProtocolError saying what was wrong.

#include "config/BoardSendingProtocol.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>
#include <string_view>

namespace BoardReply {

// Result code text after "errorCode: ": an optionally signed integer with
// optional surrounding white space.
int parseResultCode(std::string_view text);

// The board's code when the reply to "erase flash" names a failure. None for
// success, and for a reply without a readable code: the erase is a fast
// exchange, and a board slow to start answering gives an empty reply though
// it erases.
std::optional<int> eraseFlashFailureCode(const QByteArray& reply);

DefaultParameters parseReadDebug(const QByteArray& reply);
// Minutes of a "Wakeup period" value: its three runs of digits are hours,
// minutes and seconds (ignored). Fails unless there are exactly three, each
// fits 64 bits and hours * 60 + minutes fits an int.
int wakeupPeriodMinutes(std::string_view value);
QList<GenericParameters> parseBoardConfig(const QByteArray& reply);
SendingParameters parseSendingInfo(const QByteArray& reply);
QList<DoMeasureType> parseMeasures(const QByteArray& reply);
// True when the wireless join reply reports success.
bool isInitOk(const QByteArray& reply);

// "write config sensors: 253 ..." for one channel entry.
QByteArray writeConfigCommand(const GenericParameters& params);
// "h m 0" from a period in minutes (90 -> "1 30 0").
QString sendingPeriodText(int minutes);

} // namespace BoardReply
