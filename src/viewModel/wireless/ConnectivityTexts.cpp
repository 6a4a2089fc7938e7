/*
 * Turns the results of the wireless checks into small HTML blocks for display, and status values
 * into their names. Each block is a run of captioned lines, and a connection problem replaces the
 * whole gateway or Merivane block with one red message. Outside text is escaped before any markup
 * is put around it, an order that new lines must keep.
 */
#include "viewModel/wireless/ConnectivityTexts.h"

#include "text/NumberText.h"

namespace {
const QString RED_BOLD = QStringLiteral("<span style=\"color: red;\"><b>%1</b></span>");
const QString GREEN_BOLD = QStringLiteral("<span style=\"color: green;\"><b>%1</b></span>");
const QString RED = QStringLiteral("<span style=\"color: red;\">%1</span>");
const QString BREAK = QStringLiteral("<br>");

// The value must already be HTML. It is appended after the caption is filled in, so a percent sign
// in it is never taken for a placeholder.
QString line(const char* caption, const QString& valueHtml) {
    return QStringLiteral("<b>%1</b> ").arg(QLatin1String(caption)) + valueHtml + BREAK;
}

// Escapes the text itself, so callers pass it plain.
QString lastSeenHtml(const QString& lastSeen, bool red) {
    const QString html = lastSeen.toHtmlEscaped();
    return red ? RED.arg(html) : html;
}
} // namespace

// Expects escaped text and matches case-sensitively. Error is looked for first, so a text with
// both words turns red; one with neither comes back unchanged.
QString decorateStatusHtml(const QString& html) {
    if (html.contains(QLatin1String("Error")))
        return RED_BOLD.arg(html);
    if (html.contains(QLatin1String("Success")))
        return GREEN_BOLD.arg(html);
    return html;
}

// An invalid variant gives an empty text, which leaves a caption with nothing behind it.
// Floating-point values go through numberQText, while others use the variant's own text, so an
// integer -97 reads "-97".
QString valueText(const QVariant& value) {
    if (!value.isValid())
        return QString();
    if (value.userType() == QMetaType::Double || value.userType() == QMetaType::Float)
        return numberQText(value.toDouble());
    return value.toString();
}

// Unlike the other blocks, the status line has no caption and no closing break.
QString deviceBlockText(const DeviceTextStruct& device) {
    return QStringLiteral("<b>DevEUI:</b> ") + device.devEui.toHtmlEscaped() + BREAK +
           decorateStatusHtml(device.joinRequestStatus.toHtmlEscaped());
}

QString gatewayBlockText(const ServerTextStruct& server) {
    // Returns before the other fields are read, so they need not be filled in when this flag is
    // set.
    if (server.internetIssue)
        return RED_BOLD.arg(QStringLiteral("Cannot communicate with Gateway"));
    return line("LoraWan provider:", decorateStatusHtml(server.gatewayProvider.toHtmlEscaped())) +
           line("Last seen:", lastSeenHtml(server.lastSeen, server.lastSeenRed)) +
           line("RSSI:", valueText(server.rssi).toHtmlEscaped()) +
           line("SNR:", valueText(server.snr).toHtmlEscaped());
}

QString merivaneBlockText(const MerivaneTextStruct& merivane) {
    if (merivane.internetIssue)
        return RED_BOLD.arg(QStringLiteral("Cannot communicate with Merivane"));
    return line("Found on project:", merivane.projectName.toHtmlEscaped()) +
           line("Found on site:", merivane.siteName.toHtmlEscaped()) +
           line("Last seen:", lastSeenHtml(merivane.lastSeen, merivane.lastSeenRed));
}

// There is no default case, so a compiler can warn when a new enumerator has no name here.
QString statusTextName(StatusTextEnum status) {
    switch (status) {
    case StatusTextEnum::CLEAR:
        return QStringLiteral("CLEAR");
    case StatusTextEnum::PROCESSING:
        return QStringLiteral("PROCESSING");
    case StatusTextEnum::SUCCESS:
        return QStringLiteral("SUCCESS");
    case StatusTextEnum::FAILED_INTERNET_CONNECTION:
        return QStringLiteral("FAILED_INTERNET_CONNECTION");
    case StatusTextEnum::FAILED_ROAD_CHECKER:
        return QStringLiteral("FAILED_ROAD_CHECKER");
    case StatusTextEnum::FAILED_MERIVANE_PROJECT_NOT_FOUND:
        return QStringLiteral("FAILED_MERIVANE_PROJECT_NOT_FOUND");
    case StatusTextEnum::FAILED_GATEWAY_OR_SENSOR:
        return QStringLiteral("FAILED_GATEWAY_OR_SENSOR");
    case StatusTextEnum::FAILED_GATEWAY:
        return QStringLiteral("FAILED_GATEWAY");
    case StatusTextEnum::FAILED_GATEWAY_NOT_FOUND:
        return QStringLiteral("FAILED_GATEWAY_NOT_FOUND");
    case StatusTextEnum::FAILED_SENSOR_COVERAGE:
        return QStringLiteral("FAILED_SENSOR_COVERAGE");
    }
    // Reached only by a value outside the listed enumerators, for example one cast from an
    // integer.
    return QString();
}

// Follows the same pattern as statusTextName: a null text stands for an unlisted value.
QString connectionStateName(ConnectionStateEnum state) {
    switch (state) {
    case ConnectionStateEnum::CLEAR:
        return QStringLiteral("CLEAR");
    case ConnectionStateEnum::PROCESSING:
        return QStringLiteral("PROCESSING");
    case ConnectionStateEnum::SUCCESS:
        return QStringLiteral("SUCCESS");
    case ConnectionStateEnum::FAIL:
        return QStringLiteral("FAIL");
    }
    return QString();
}
