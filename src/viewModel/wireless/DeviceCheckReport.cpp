/*
 * Turns a finished DeviceCheckResult into report text, a file name and a file on disk. write()
 * prepares the folder, takes the name from fileName() and the body from text(), and returns the
 * path. text() collects "caption: value" lines through small formatters that put "none" where a
 * value is absent, then joins them once at the end. Names and readings from the board or the
 * service go through orNone() and so through oneLine(), and times are shown in LOCAL_TIMEZONE().
 * Nothing is remembered between calls: what is written depends on the result passed in.
 */
#include "viewModel/wireless/DeviceCheckReport.h"

#include "text/NumberText.h"
#include "viewModel/wireless/ConnectivityTexts.h"

#include <QDir>
#include <QRegularExpression>
#include <QSaveFile>
#include <QVector>

namespace {
// Longest outside text written on a line: names and aliases are short, a
// longer one is cut rather than let it fill the file.
constexpr int MAX_FIELD_CHARS = 200;
constexpr int MAX_FILE_NAME_EUI_CHARS = 32;

// Outside text on one line: control, format and line-separator characters
// become '?', so no value can start a line of its own.
QString oneLine(const QString& text) {
    QString out;
    // The limit counts UTF-16 units, but the loop walks whole code points, so a character stored
    // as a surrogate pair is classed and copied as one.
    const QVector<uint> codePoints = text.left(MAX_FIELD_CHARS).toUcs4();
    for (uint c : codePoints) {
        const QChar::Category category = QChar::category(c);
        const bool printable =
            QChar::isPrint(c) && category != QChar::Separator_Line && category != QChar::Separator_Paragraph;
        if (printable)
            out += QString::fromUcs4(&c, 1);
        else
            out += QLatin1Char('?');
    }
    return out;
}

// Emptiness is tested before cleaning, so a value made only of control characters shows as
// question marks and not as "none".
QString orNone(const QString& text) {
    return text.isEmpty() ? QStringLiteral("none") : oneLine(text);
}

QString timeText(const QDateTime& at, Qt::DateFormat format = Qt::ISODate) {
    if (!at.isValid())
        return QStringLiteral("none");
    return at.toTimeZone(LOCAL_TIMEZONE()).toString(format);
}

// A service time in local time with every fraction digit it was sent with:
// the road verdict is taken on them.
QString timeText(const ServiceTime& at) {
    if (!at.isValid())
        return QStringLiteral("none");
    // QDateTime stops at milliseconds, so only the whole seconds go through it and the fraction
    // stays text.
    QString text = QDateTime::fromSecsSinceEpoch(at.epochSeconds, Qt::UTC)
                       .toTimeZone(LOCAL_TIMEZONE())
                       .toString(Qt::ISODate); // 2024-05-01T12:00:00+02:00 or …Z
    // The fraction goes in after the 19 characters of date and time, ahead of the offset: with
    // fraction "123456", 12:00:00+02:00 becomes 12:00:00.123456+02:00.
    if (!at.fraction.isEmpty())
        text.insert(QStringLiteral("yyyy-MM-ddTHH:mm:ss").size(), QLatin1Char('.') + at.fraction);
    return text;
}

// A step that was not run leaves its attempts out; the others read like "success, 1 attempt" or
// "failed, 3 attempts".
QString stepText(const CheckStepRecord& step) {
    const auto withAttempts = [&](const char* outcome) {
        return QStringLiteral("%1, %2 %3")
            .arg(QLatin1String(outcome))
            .arg(step.attempts)
            .arg(step.attempts == 1 ? QStringLiteral("attempt") : QStringLiteral("attempts"));
    };
    switch (step.outcome) {
    case CheckStepOutcome::NOT_RUN:
        return QStringLiteral("not run");
    case CheckStepOutcome::SUCCESS:
        return withAttempts("success");
    case CheckStepOutcome::FAILED:
        return withAttempts("failed");
    case CheckStepOutcome::STOPPED:
        return withAttempts("stopped");
    }
    // Reached only by a value outside the enumerators. With no default label above, a compiler can
    // warn when a new outcome is left out of the switch.
    return QString();
}

// The status text the tab shows, without its markup.
QString plainStatusText(StatusTextEnum status) {
    QString text = statusText(status);
    // The break has to become a colon before the tags are stripped, or the two halves would run
    // together: "<b>Error</b> <br>No answer" gives "Error: No answer".
    text.replace(QStringLiteral(" <br>"), QStringLiteral(": "));
    text.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    return text.simplified();
}

// A stopped step outranks whatever status the result holds. A status whose text is empty once
// stripped is written as its enumerator name alone.
QString verdictText(const DeviceCheckResult& result) {
    if (result.stopped())
        return DeviceCheckReport::VERDICT_STOPPED;
    const QString name = statusTextName(result.status);
    const QString plain = plainStatusText(result.status);
    return plain.isEmpty() ? name : QStringLiteral("%1 (%2)").arg(name, plain);
}
} // namespace

bool DeviceCheckResult::stopped() const {
    // One STOPPED step is enough. A step added to the struct must be added to this list too, or
    // its stop never reaches the verdict.
    for (const CheckStepRecord* step : {&join, &uplink, &internetProbe, &serviceQuery})
        if (step->outcome == CheckStepOutcome::STOPPED)
            return true;
    return false;
}

namespace DeviceCheckReport {

QString text(const DeviceCheckResult& result) {
    QStringList lines;
    const auto line = [&](const char* caption, const QString& value) {
        lines.append(QLatin1String(caption) + QStringLiteral(": ") + value);
    };
    lines.append(QStringLiteral("Device check report"));
    line("DevEUI", orNone(result.devEui));
    line("Started", timeText(result.startedAt));
    line("Ended", timeText(result.endedAt));
    lines.append(QString());
    line("Join request", stepText(result.join));
    line("Test uplink", stepText(result.uplink));
    line("Internet probe", stepText(result.internetProbe));
    line("Check service query", stepText(result.serviceQuery));
    lines.append(QString());
    // Without an answer one line replaces the whole block. Within an answer, a missing optional
    // field becomes an empty string and so reads "none".
    if (result.answer) {
        const DeviceInfoStruct& info = *result.answer;
        line("LoRaWAN provider", orNone(info.gatewayProvider));
        line("Network server last seen", timeText(info.lastSeen));
        line("RSSI", orNone(valueText(info.rssi)));
        line("SNR", orNone(valueText(info.snr)));
        line("Project", orNone(info.projectName.value_or(QString())));
        line("Site", orNone(info.siteName.value_or(QString())));
        line("Sensor type", orNone(info.sensorType.value_or(QString())));
        // The loop below writes nothing for an empty list, so the caption is kept by this line.
        if (info.lastValues.isEmpty())
            line("Merivane last value", QStringLiteral("none"));
        // The three texts go into a single arg() call, which fills the markers in one pass, so a
        // value named "Load %2" keeps its "%2".
        for (const DeviceValueStruct& v : info.lastValues)
            line("Merivane last value",
                 QStringLiteral("%1 = %2 at %3")
                     .arg(orNone(v.name), numberQText(v.value), timeText(v.timestamp)));
    } else {
        line("Check service answer", QStringLiteral("none"));
    }
    lines.append(QString());
    line("Device to gateway", connectionStateName(result.deviceToGateway));
    line("Gateway to Merivane", connectionStateName(result.gatewayToMerivane));
    line("Verdict", verdictText(result));
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

QString fileName(const DeviceCheckResult& result) {
    QString eui;
    // Plain ASCII ranges are compared because QChar's own letter test also accepts letters of
    // other scripts. The cut to 32 comes first, so dropped characters count towards it.
    for (const QChar c : result.devEui.left(MAX_FILE_NAME_EUI_CHARS))
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
            (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
            (c >= QLatin1Char('A') && c <= QLatin1Char('Z')))
            eui += c;
    if (eui.isEmpty())
        eui = QStringLiteral("unknown");
    // Hyphens separate the time's parts because Windows does not allow colons in file names.
    const QString at =
        result.startedAt.isValid()
            ? result.startedAt.toTimeZone(LOCAL_TIMEZONE()).toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss"))
            : QStringLiteral("undated");
    return QStringLiteral("device-check_%1_%2.txt").arg(eui, at);
}

QString write(const DeviceCheckResult& result, const QString& folder) {
    // QDir takes an empty path as the current directory, so it has to be refused before dir is
    // built.
    if (folder.isEmpty())
        throw DeviceCheckReportError("no folder was given for the report");
    const QDir dir(folder);
    // mkpath(".") makes the folder itself with any missing parents, and also succeeds when it
    // already exists.
    if (!dir.mkpath(QStringLiteral(".")))
        throw DeviceCheckReportError(QStringLiteral("the folder %1 cannot be made")
                                         .arg(QDir::toNativeSeparators(folder))
                                         .toStdString());
    const QString path = dir.filePath(fileName(result));
    const QByteArray bytes = text(result).toUtf8();
    QSaveFile file(path);
    // The steps run in order and stop at the first failure, whose reason errorString() then gives.
    // Opening without the Text flag keeps the CR LF ends as they are. Until commit() succeeds the
    // bytes sit in a temporary file, so an earlier report of the same name survives a failed
    // write.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw DeviceCheckReportError(QStringLiteral("%1 cannot be written: %2")
                                         .arg(QDir::toNativeSeparators(path), file.errorString())
                                         .toStdString());
    return path;
}

} // namespace DeviceCheckReport
