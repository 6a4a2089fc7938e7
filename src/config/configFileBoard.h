#pragma once
// Numeric vocabulary shared with the board firmware. Every value travels as
// decimal text on the wire, so none of them may change.

#include <QString>
#include <array>

namespace PowerSupplyEnum {
enum : int {
    NO_POWER = 0,
    POWER_2V5 = 1,
    POWER_3V3 = 2,
    POWER_5V = 3,
    POWER_12V = 4,
    POWER_24V = 5,
};
}

namespace conversionTypeEnum {
enum : int {
    NO_CONVERSION = 0,
    AUTO_CONVERSION = 1,
    PT100 = 2,
    CTN = 3,
    INTERNAL_TEMPERATURE = 4,
    EQUATION = 5,
};
}

namespace measurementUnitEnum {
enum : int {
    UNKNOWN = 0,
    NO_UNIT = 1,
    WATCHDOG_UNIT = 2,
    ERROR_CODE_UNIT = 3,
    MILLI_OHM = 4,
    MILLI_VOLT = 5,
    MILLI_AMP = 6,
    DEGREES_CELSIUS = 7,
    DEGREES = 8,
    MILLI_METER = 9,
    RELATIVE_HUMIDITY = 10,
    KILO_PASCALE = 11,
    PERCENT = 12,
    HARD_FAULT = 13,
    FRAME_NUMBER = 14,
    DOWNLINK_STATUS = 15,
    MICRO_AMP_HOUR = 16,
    RADIAN = 17,
    DEGREES_X = 18,
    DEGREES_Y = 19,
    DEGREES_Z = 20,
    METER = 21,
    HERTZ = 22,
    MILLI_VOLT_0_01 = 23,
    VOLUMETRIC_WATER_CONTENT = 24,
    MILLI_SIEMENS_PER_CM = 25,
    PERMITIVITY = 32,
};
}

// Display text of each unit code, indexed by code (0 to 26).
inline constexpr std::array<const char*, 27> measurementUnitString = {
    "UNKNOWN",
    "no unit",
    "watchdog unit",
    "error code unit",
    "mOhm",
    "mV",
    "mA",
    "Degrees Celsius",
    "degrees",
    "mm",
    "%RH",
    "kPa",
    "%",
    "no unit",
    "no unit",
    "no unit",
    "uAh",
    "rad",
    "degrees",
    "degrees",
    "degrees",
    "m",
    "Hz",
    "mV*10",
    "m^3/m^3",
    "mS/cm",
    "no unit",
};

// Unit text for any code; codes without an entry read "UNKNOWN" rather than
// indexing past the table.
QString unitText(int unitCode);

namespace channelTypeEnum {
enum : int { RS485 = 0, SDI12 = 1, ANALOGIC = 2, I2C = 3, UART = 4 };
}

namespace channelCategoryEnum {
enum : int {
    NONE = 0,
    CTN = 1,
    SISGEO_S5HD_TILT_X = 2,
    SISGEO_S5HD_TILT_Y = 3,
    SISGEO_S5HD_TEMPERATURE = 4,
    JRT_1_SHOT_SLOW = 5,
    JRT_SIGNAL_QUALITY = 6,
    JRT_ERROR_CODE = 7,
    DF_ROBOT_1_SHOT = 8,
    CS655_VOLUMETRIC_WATER_CONTENT = 9,
    CS655_ELECTRICAL_CONDUCTIVITY = 10,
    CS655_TEMPERATURE = 11,
    CS655_PERMITIVITY = 12,
    RTD_2_WIRES = 13,
    RTD_3_WIRES = 14,
    RTD_4_WIRES = 15,
};
}

namespace configStringTypeEnum {
enum : int { NO_TEMPLATE = 253, RAW = 254, TEMPLATE = 255 };
}

namespace extraParamtersTypeEnum {
enum : int { FREQUENCY = 0 };
}

namespace errorCodeReturnMessagesEnum {
enum : int {
    SUCCESS = 0,
    ERROR_UNKNOW_CMD = 16,
    ERROR_DOES_NOT_HAVE_THIS_HARDWARE = 17,
    ERROR_INVALID_PARAMETERS = 18,
    ERROR_CONFIGURATION_DOES_NOT_EXIST = 19,
    ERROR_INVALID_CRC = 20,
};
}

// Result code of an exchange that got no complete reply in time.
inline constexpr int NO_REPLY_RESULT_CODE = -1;

inline constexpr int CARVET_MIN_FREQUENCY = 100;
inline constexpr int CARVET_MAX_FREQUENCY = 3500;
