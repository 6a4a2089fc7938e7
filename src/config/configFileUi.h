#pragma once
// Fixed knowledge about the boards and the screens: kinds, USB identities,
// channel counts, editor choices, periods, tab positions, check statuses.

#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QTimeZone>

// Board kinds; each compares equal to its text.
namespace BoardName {
inline const QString SUMBRA = QStringLiteral("SUMBRA");
inline const QString PELORN = QStringLiteral("PELORN");
inline const QString DWERIN = QStringLiteral("DWERIN");
inline const QString CARVET = QStringLiteral("CARVET");
inline const QString BOOTLOADER = QStringLiteral("BOOTLOADER");
} // namespace BoardName

// (key, "VID:PID"), walked in this order.
using UsbIdentityTable = QList<QPair<QString, QString>>;
const UsbIdentityTable& KDR_BOARD_VID_PID();
const UsbIdentityTable& KDR_BOOTLOADER_VID_PID();

// Key: board kind, one space, PCB revision as the board reports it.
const QMap<QString, int>& CHANNELS_NUMBER_FOR_BOARD();
const QStringList& BOARD_LIST_OF_4G_POSSIBILITY();
QString boardRevisionKey(const QString& boardKind, const QString& pcbRevision);

inline constexpr int BAUD_RATE = 115200;
inline constexpr int MAX_CHANNEL_NUMBER_IN_UI = 4;
inline constexpr int ACQUISITION_FREQ_POSSIBILITIES[] = {2,  3,   4,   5,   10,  20,  30,
                                                         60, 120, 240, 480, 720, 1440};
inline constexpr int ENUM_SENDING_PROTOCOL_INDEX = 0;
inline constexpr int ENUM_UI_STRING_NAME = 1;
inline const QString DATA_VISUALIZATION_NO_CHANNEL_SELECTED_STRING = QStringLiteral("No channel selected");
inline constexpr int DATA_VISUALIZATION_NO_CHANNEL_SELECTED_INDEX = -1;

// A choice of a channel editor: the board code and the text shown. Members
// may share a code; they stay distinct by text.
struct UiChoice {
    int code;
    const char* utf8Text;
    QString text() const { return QString::fromUtf8(utf8Text); }
    bool operator==(const UiChoice& o) const { return code == o.code && text() == o.text(); }
};

namespace PowerSupplyUiEnum {
inline constexpr UiChoice NO_POWER{0, "None"};
inline constexpr UiChoice POWER_2V5{1, "2.5 V"};
inline constexpr UiChoice POWER_3V3{2, "3.3 V"};
inline constexpr UiChoice POWER_5V{3, "5 V"};
inline constexpr UiChoice POWER_12V{4, "12 V"};
inline constexpr UiChoice POWER_24V{5, "24 V"};
inline constexpr UiChoice ALL[] = {NO_POWER, POWER_2V5, POWER_3V3, POWER_5V, POWER_12V, POWER_24V};
} // namespace PowerSupplyUiEnum

namespace RawUnitUiEnum {
inline constexpr UiChoice NO_UNIT{1, "None"};
inline constexpr UiChoice mV{5, "mV"};
inline constexpr UiChoice mA{6, "mA"};
inline constexpr UiChoice mOhm2W{4, "mΩ 2W"};
inline constexpr UiChoice mOhm3W{4, "mΩ 3W"};
inline constexpr UiChoice mOhm4W{4, "mΩ 4W"};
inline constexpr UiChoice hz{22, "Hz"};
inline constexpr UiChoice ALL[] = {NO_UNIT, mV, mA, mOhm2W, mOhm3W, mOhm4W, hz};
} // namespace RawUnitUiEnum

namespace ConversionUnitUiEnum {
inline constexpr UiChoice NO_UNIT{1, "None"};
inline constexpr UiChoice PT100{7, "°C (PT100)"};
inline constexpr UiChoice CTN{7, "°C (CTN)"};
inline constexpr UiChoice MILLI_METER{9, "mm"};
inline constexpr UiChoice MILLI_OHM{4, "mΩ"};
inline constexpr UiChoice MM_GEO_25MM{9, "mm (25mm)"};
inline constexpr UiChoice MM_GEO_50MM{9, "mm (50mm)"};
inline constexpr UiChoice MM_GEO_100MM{9, "mm (100mm)"};
inline constexpr UiChoice ALL[] = {NO_UNIT,   PT100,       CTN,         MILLI_METER,
                                   MILLI_OHM, MM_GEO_25MM, MM_GEO_50MM, MM_GEO_100MM};
} // namespace ConversionUnitUiEnum

using UiChoiceList = QList<UiChoice>;
// Choices per board kind, in drop-down order; a kind without a row has none.
const QMap<QString, UiChoiceList>& POWER_SUPPLY_UI();
const QMap<QString, UiChoiceList>& RAW_UNIT_UI();
const QMap<QString, UiChoiceList>& CONVERSION_UNIT_UI();
const QMap<QString, UiChoiceList>& FREQUENCY_UNIT_UI();
const QMap<QString, UiChoiceList>& TEMPERATURE_UNIT_UI();

namespace ConfigTabIndex {
enum : int { PELORN = 0, CARVET = 1, SUMBRA = 2 };
}

namespace SendingConfigTabIndex {
enum : int { LORAWAN = 0, _4G_LTE = 1, CHECK_DEVICE = 2, CHECK_GATEWAY = 3 };
}

enum class ConnectionStateEnum : int { CLEAR = 0, PROCESSING = 1, SUCCESS = 2, FAIL = 3 };

enum class StatusTextEnum {
    CLEAR,
    PROCESSING,
    SUCCESS,
    FAILED_INTERNET_CONNECTION,
    FAILED_ROAD_CHECKER,
    FAILED_MERIVANE_PROJECT_NOT_FOUND,
    FAILED_GATEWAY_OR_SENSOR,
    FAILED_GATEWAY,
    FAILED_GATEWAY_NOT_FOUND,
    FAILED_SENSOR_COVERAGE,
};
// Rich text shown above the check results.
QString statusText(StatusTextEnum status);

// Folder of the running executable, without trailing separator.
QString CURRENT_DIRECTORY();
// The machine's time zone, taken once.
const QTimeZone& LOCAL_TIMEZONE();
