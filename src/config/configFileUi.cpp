/*
 * Supplies lookup tables about boards and editor choices, plus check-result text, the program
 * folder and the time zone. Each table is a function-local static built on the first call and then
 * handed out by const reference, so it is never rebuilt and the reference stays usable while the
 * program runs. The board tables are flattened from boardKinds(); the choice tables are literals.
 * The channel and 4G tables share the key format of boardRevisionKey(), so look-ups must build
 * their key there too.
 */
#include "config/configFileUi.h"

#include "config/BoardKinds.h"

#include <QCoreApplication>
#include <QDir>

const UsbIdentityTable& KDR_BOARD_VID_PID() {
    static const UsbIdentityTable table = [] {
        UsbIdentityTable built;
        // Flattens kinds into rows: a kind with two identities gives two rows with the same name,
        // in the order boardKinds() lists them.
        for (const BoardKind& kind : boardKinds())
            for (const QString& identity : kind.usbIdentities)
                built.append({kind.name, identity});
        return built;
    }();
    return table;
}

const UsbIdentityTable& KDR_BOOTLOADER_VID_PID() {
    static const UsbIdentityTable table = {{BoardName::BOOTLOADER, QStringLiteral("2341:004D")}};
    return table;
}

// "PELORN" and "2.1" give "PELORN 2.1". Nothing is trimmed or case-folded, so a stray blank in the
// revision makes a different key that finds no row.
QString boardRevisionKey(const QString& boardKind, const QString& pcbRevision) {
    return boardKind + QLatin1Char(' ') + pcbRevision;
}

const QMap<QString, int>& CHANNELS_NUMBER_FOR_BOARD() {
    static const QMap<QString, int> table = [] {
        QMap<QString, int> built;
        for (const BoardKind& kind : boardKinds())
            for (const BoardRevision& revision : kind.revisions)
                built.insert(boardRevisionKey(kind.name, revision.pcb), revision.channels);
        return built;
    }();
    return table;
}

const QStringList& BOARD_LIST_OF_4G_POSSIBILITY() {
    static const QStringList list = [] {
        // Holds just the revisions with lte set; absence from the list therefore means either no
        // 4G or an unknown board.
        QStringList built;
        for (const BoardKind& kind : boardKinds())
            for (const BoardRevision& revision : kind.revisions)
                if (revision.lte)
                    built.append(boardRevisionKey(kind.name, revision.pcb));
        return built;
    }();
    return list;
}

const QMap<QString, UiChoiceList>& POWER_SUPPLY_UI() {
    using namespace PowerSupplyUiEnum;
    static const QMap<QString, UiChoiceList> table = {{BoardName::PELORN, {NO_POWER, POWER_12V, POWER_24V}}};
    return table;
}

const QMap<QString, UiChoiceList>& RAW_UNIT_UI() {
    using namespace RawUnitUiEnum;
    // The 2-, 3- and 4-wire milliohm choices share code 4. Only one is offered here, so within
    // this list the code alone identifies the choice.
    static const QMap<QString, UiChoiceList> table = {{BoardName::PELORN, {NO_UNIT, mA, mOhm3W}}};
    return table;
}

const QMap<QString, UiChoiceList>& CONVERSION_UNIT_UI() {
    using namespace ConversionUnitUiEnum;
    // Codes repeat inside a row: PT100 and CTN are both 7, the three geometry choices all 9. A
    // search by code alone stops at the first of them, so telling them apart needs the text as
    // well.
    static const QMap<QString, UiChoiceList> table = {
        {BoardName::PELORN, {NO_UNIT, PT100, CTN, MILLI_METER}},
        {BoardName::CARVET, {NO_UNIT, MM_GEO_25MM, MM_GEO_50MM, MM_GEO_100MM}},
    };
    return table;
}

const QMap<QString, UiChoiceList>& FREQUENCY_UNIT_UI() {
    static const QMap<QString, UiChoiceList> table = {
        {BoardName::CARVET, {RawUnitUiEnum::NO_UNIT, RawUnitUiEnum::hz}}};
    return table;
}

const QMap<QString, UiChoiceList>& TEMPERATURE_UNIT_UI() {
    using namespace ConversionUnitUiEnum;
    static const QMap<QString, UiChoiceList> table = {{BoardName::CARVET, {NO_UNIT, PT100, CTN, MILLI_OHM}}};
    return table;
}

QString statusText(StatusTextEnum status) {
    auto heading = [](bool green, const char* word) {
        return QStringLiteral("<span style=\"%1\"><b>%2</b></span>")
            .arg(green ? QStringLiteral("color: green; font-size: 32px;")
                       : QStringLiteral("color: red; font-size: 32px;"),
                 QString::fromLatin1(word));
    };
    // The detail is inserted as markup, not escaped, which is what lets a message carry its own
    // <b> tags.
    auto failed = [&](const char* detail) {
        return heading(false, "Failed") + QStringLiteral(" <br>") + QString::fromUtf8(detail);
    };
    switch (status) {
    case StatusTextEnum::CLEAR:
        return QString();
    case StatusTextEnum::PROCESSING:
        return heading(true, "Processing");
    case StatusTextEnum::SUCCESS:
        return heading(true, "Success");
    case StatusTextEnum::FAILED_INTERNET_CONNECTION:
        return failed("Verify your internet connection");
    case StatusTextEnum::FAILED_ROAD_CHECKER:
        return failed("Error on road, please retry");
    case StatusTextEnum::FAILED_MERIVANE_PROJECT_NOT_FOUND:
        return failed("Project not found on Merivane");
    case StatusTextEnum::FAILED_GATEWAY_OR_SENSOR:
        return failed("Gateway or sensor is not working correclty. Please enter your <b>Gateway EUI</b> to "
                      "check it");
    case StatusTextEnum::FAILED_GATEWAY:
        return failed("Gateway is not connected. Please verify power supply or SIM card");
    case StatusTextEnum::FAILED_GATEWAY_NOT_FOUND:
        return failed("Gateway not found. Please contact support");
    case StatusTextEnum::FAILED_SENSOR_COVERAGE:
        return failed("Sensor not detected by gateway. Please verify your sensor coverage");
    }
    // Reached only by a value outside the enumerators. The switch has no default, so compilers can
    // warn when a new status lacks a case.
    return QString();
}

QString CURRENT_DIRECTORY() {
    // applicationDirPath() needs the application object; before it exists, the working directory
    // stands in.
    QString dir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
    // The size test keeps a lone "/" intact, while "/opt/tool//" becomes "/opt/tool".
    while (dir.size() > 1 && (dir.endsWith(QLatin1Char('/')) || dir.endsWith(QLatin1Char('\\'))))
        dir.chop(1);
    return dir;
}

const QTimeZone& LOCAL_TIMEZONE() {
    static const QTimeZone zone = QTimeZone::systemTimeZone();
    return zone;
}
