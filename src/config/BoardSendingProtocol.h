#pragma once
// Records exchanged with the board firmware and kept by the channel editors.
// Plain values: copied and handed over whole.

#include "config/configFileBoard.h"
#include "text/NumberValue.h"

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QString>
#include <limits>
#include <optional>

// Coefficients of a*x^3 + b*x^2 + c*x + d, x the raw value.
struct Equation {
    NumberValue a, b, c, d;
    bool operator==(const Equation& o) const { return a == o.a && b == o.b && c == o.c && d == o.d; }
};

// One channel configuration as the board stores it.
struct GenericParameters {
    int configNumber = -1; // -1: not from the board
    int channel = -1;
    int type = channelTypeEnum::ANALOGIC;
    int rawUnit = measurementUnitEnum::NO_UNIT;
    int category = channelCategoryEnum::NONE;
    int powerSupply = PowerSupplyEnum::NO_POWER;
    int conversionType = conversionTypeEnum::NO_CONVERSION;
    std::optional<int> conversionUnit;
    Equation equation;
    QList<NumberValue> extraParameters; // a vibrating-wire channel: min then max frequency

    bool operator==(const GenericParameters& o) const {
        return configNumber == o.configNumber && channel == o.channel && type == o.type &&
               rawUnit == o.rawUnit && category == o.category && powerSupply == o.powerSupply &&
               conversionType == o.conversionType && conversionUnit == o.conversionUnit &&
               equation == o.equation && extraParameters == o.extraParameters;
    }
};

// Board identity and settings from "read debug".
struct DefaultParameters {
    QString PCB_revision;
    QString Software_revision;
    QString Software_hash;
    QString DevEUI;
    int RtcTime = 20; // wake-up period in minutes
    QString ExternalFlashSize;
    QString ExternalFlashOccupiedSpace;
};

// Wireless sending settings from "get sending info".
struct SendingParameters {
    std::optional<int> sendingMode; // 0 LoRaWAN, 1 4G LTE
    QString devEui;
    QString appEui;
    QString appKey;
    QString activationMode;
    QString serverIp;
    QString serverPort;
};

// One measured channel from "do one measure: ".
struct DoMeasureType {
    int channel = -1;
    int category = channelCategoryEnum::NONE;
    double rawData = 0.0; // NaN on overflow
    int rawUnit = measurementUnitEnum::UNKNOWN;
    double convetedData = 0.0; // NaN on overflow
    int conversionUnit = measurementUnitEnum::UNKNOWN;
};

// One frame of the external-flash dump.
struct ExternalFlashFormat {
    int size = 0;
    QString timestamp = QStringLiteral("1970-01-01 00:00:00"); // UTC, formatted
    QByteArray payload;
};

// One decoded value of a stored typed payload.
struct CayenneFormat {
    int channel = -1;
    QString unit;
    double data = std::numeric_limits<double>::quiet_NaN();
};

// One line of the analog (Pelorn) channel editor.
struct PelornParameters {
    bool isEnabled = false;
    int channel = 0;
    QString rawUnitText = QStringLiteral("None");
    QString powerSupplyText = QStringLiteral("None");
    QString conversionUnitText = QStringLiteral("None");
    int conversionType = conversionTypeEnum::NO_CONVERSION;
    Equation equation;
};

// Frequency window of a vibrating-wire channel, in hertz.
struct FrequencyWindow {
    NumberValue min, max;
    bool operator==(const FrequencyWindow& o) const { return min == o.min && max == o.max; }
};

// One line of the vibrating-wire (Carvet) channel editor.
struct CarvetParameters {
    bool isEnabled = false;
    int channel = 0;
    QString frequencyUnitText = QStringLiteral("None");
    QString temperatureUnitText = QStringLiteral("None");
    int conversionType = conversionTypeEnum::NO_CONVERSION;
    QString conversionUnitText = QStringLiteral("None");
    FrequencyWindow frequencies;
    Equation equation;
    bool operator==(const CarvetParameters& o) const {
        return isEnabled == o.isEnabled && channel == o.channel && frequencyUnitText == o.frequencyUnitText &&
               temperatureUnitText == o.temperatureUnitText && conversionType == o.conversionType &&
               conversionUnitText == o.conversionUnitText && frequencies == o.frequencies &&
               equation == o.equation;
    }
    bool operator!=(const CarvetParameters& o) const { return !(*this == o); }
};

using GenericParametersList = QList<GenericParameters>;

Q_DECLARE_METATYPE(GenericParameters)
Q_DECLARE_METATYPE(DefaultParameters)
Q_DECLARE_METATYPE(SendingParameters)
Q_DECLARE_METATYPE(DoMeasureType)
Q_DECLARE_METATYPE(CayenneFormat)
Q_DECLARE_METATYPE(PelornParameters)
Q_DECLARE_METATYPE(CarvetParameters)

// Registers the records for queued signals; call once at start-up.
void registerBoardRecordTypes();
