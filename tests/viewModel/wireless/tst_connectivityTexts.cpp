// The checks' verdicts and the device check's blocks, pure functions of the
// values received; and a check that cannot start for want of a setting.
#include "model/Model.h"
#include "model/checkService/RazaRarizivReplies.h"
#include "viewModel/CheckDeviceViewModel.h"
#include "viewModel/CheckGatewayViewModel.h"
#include "viewModel/wireless/ConnectivityTexts.h"

#include <QtTest>

namespace {
// SERVER sits on a half second, the same instant as the plain last contact in the gateway rows, so
// there the offset added to it is exactly the age under test.
const QDateTime SERVER = QDateTime(QDate(2024, 5, 1), QTime(10, 0, 0, 500), Qt::UTC);
}

// Qt Test runs each slot ending in _data first and then calls the slot of the same name once per
// row. A failing row is reported under its own name and the remaining rows still run.
class TstConnectivityTexts : public QObject {
    Q_OBJECT

private slots:
    // Times compared to every digit the service sent.
    void road_data() {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("platform"); // empty: no platform time
        QTest::addColumn<bool>("complete");
        // 12:00:00.5 at +02:00 is 10:00:00.5 UTC, so this row passes only if the offset is applied
        // before comparing.
        QTest::newRow("equal") << "2024-05-01T10:00:00.5Z"
                               << "2024-05-01T12:00:00.5+02:00" << true;
        // The platform may lag by exactly one second; the limit itself still counts as complete.
        QTest::newRow("1 s earlier") << "2024-05-01T10:00:01.5Z"
                                     << "2024-05-01T10:00:00.5Z" << true;
        QTest::newRow("1.001 s earlier") << "2024-05-01T10:00:01.501Z"
                                         << "2024-05-01T10:00:00.5Z" << false;
        // The lag is 1.0009 s. Cut to milliseconds it would be 1.000 s and pass, so the digits
        // after the third must take part in the comparison.
        QTest::newRow("1.0009 s earlier") << "2024-05-01T10:00:01.0009Z"
                                          << "2024-05-01T10:00:00Z" << false;
        // 1.123456790 minus 0.123456789 is 1.000000001, one nanosecond over the limit. The next
        // row lies one nanosecond under it, and together they pin the limit to nanosecond
        // precision.
        QTest::newRow("1.000000001 s earlier, nanoseconds") << "2026-12-16T10:00:01.123456790Z"
                                                            << "2026-12-16T10:00:00.123456789Z" << false;
        QTest::newRow("0.999999999 s earlier") << "2026-12-16T10:00:01.123456788Z"
                                               << "2026-12-16T10:00:00.123456789Z" << true;
        QTest::newRow("1.5 s earlier") << "2024-05-01T10:00:02Z"
                                       << "2024-05-01T10:00:00.5Z" << false;
        // The limit works in one direction: a platform time a full hour after the server's is
        // accepted.
        QTest::newRow("platform later") << "2024-05-01T10:00:00Z"
                                        << "2024-05-01T11:00:00Z" << true;
        QTest::newRow("no platform time") << "2024-05-01T10:00:00Z"
                                          << "" << false;
    }
    void road() {
        QFETCH(QString, server);
        QFETCH(QString, platform);
        QFETCH(bool, complete);
        const std::optional<ServiceTime> serverTime = RazaRarizivReplies::parseDeviceTime(server);
        // QVERIFY leaves the slot on failure, so the dereference of serverTime further down is
        // reached only with a value.
        QVERIFY(serverTime);
        const std::optional<ServiceTime> platformTime =
            platform.isEmpty() ? std::nullopt : RazaRarizivReplies::parseDeviceTime(platform);
        // A platform text that failed to parse would look the same as no platform time, and a row
        // expecting false would then pass for the wrong reason. This comparison stops that.
        QCOMPARE(platformTime.has_value(), !platform.isEmpty());
        QCOMPARE(roadComplete(*serverTime, platformTime), complete);
    }

    void gateway_data() {
        QTest::addColumn<QString>("lastContact");
        // The offset counts from SERVER, not from the last contact, so a contact that differs from
        // SERVER by a nanosecond shifts the age by that much.
        QTest::addColumn<qint64>("nowAfterMs");
        QTest::addColumn<StatusTextEnum>("status");
        // Exactly 60 s is still a success; one more millisecond in the next row fails.
        QTest::newRow("60 s old") << "2024-05-01T10:00:00.5Z" << qint64(60000) << StatusTextEnum::SUCCESS;
        QTest::newRow("60.001 s old")
            << "2024-05-01T10:00:00.5Z" << qint64(60001) << StatusTextEnum::FAILED_GATEWAY;
        QTest::newRow("61 s old") << "2024-05-01T10:00:00.5Z" << qint64(61000)
                                  << StatusTextEnum::FAILED_GATEWAY;
        // Now lies 5 s before the contact, a negative age. Clocks that disagree this way must not
        // fail the gateway.
        QTest::newRow("in the future")
            << "2024-05-01T10:00:00.5Z" << qint64(-5000) << StatusTextEnum::SUCCESS;
        QTest::newRow("nanoseconds, 59.999999999 s old")
            << "2024-05-01T10:00:00.500000001Z" << qint64(60000) << StatusTextEnum::SUCCESS;
        // The contact is 1 ns before SERVER, so the age is 60.000000001 s. Rounding the contact to
        // milliseconds would give .500 and an age of exactly 60 s, which passes; the verdict must
        // keep the finer digits.
        QTest::newRow("nanoseconds, 60.000000001 s old")
            << "2024-05-01T10:00:00.499999999Z" << qint64(60000) << StatusTextEnum::FAILED_GATEWAY;
    }
    void gateway() {
        QFETCH(QString, lastContact);
        QFETCH(qint64, nowAfterMs);
        QFETCH(StatusTextEnum, status);
        const std::optional<ServiceTime> at = RazaRarizivReplies::parseGatewayTime(lastContact);
        QVERIFY(at);
        QCOMPARE(gatewayVerdict(*at, SERVER.addMSecs(nowAfterMs)), status);
    }

    void deviceBlock_data() {
        QTest::addColumn<QString>("devEui");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("html");
        // A status that reports neither success nor error is shown without colour or bold.
        QTest::newRow("attempt") << "0011223344556677"
                                 << "Try: 2/3"
                                 << "<b>DevEUI:</b> 0011223344556677<br>Try: 2/3";
        QTest::newRow("success")
            << "0011223344556677"
            << "Join request Success"
            << "<b>DevEUI:</b> 0011223344556677<br><span style=\"color: green;\"><b>Join "
               "request Success</b></span>";
        // The DevEUI label stays when its value is empty, so the block keeps its two-line shape.
        QTest::newRow("error")
            << ""
            << "Join request Error"
            << "<b>DevEUI:</b> <br><span style=\"color: red;\"><b>Join request Error</b></span>";
        // The DevEUI comes from the board and ends up in rich text. Its markup characters must
        // turn into entities, or the view would interpret them; the empty status adds nothing
        // after the line break.
        QTest::newRow("board text escaped") << "<img src=x>&"
                                            << ""
                                            << "<b>DevEUI:</b> &lt;img src=x&gt;&amp;<br>";
    }
    void deviceBlock() {
        QFETCH(QString, devEui);
        QFETCH(QString, status);
        QFETCH(QString, html);
        QCOMPARE(deviceBlockText(DeviceTextStruct{devEui, status}), html);
    }

    void gatewayBlock_data() {
        QTest::addColumn<ServerTextStruct>("server");
        QTest::addColumn<QString>("html");
        // This filled-in value is the base for the next two rows, which copy it and change just
        // the fields they are about.
        ServerTextStruct complete;
        complete.gatewayProvider = "Chirpstack";
        complete.lastSeen = "2024-05-01 12:00:00";
        complete.rssi = qlonglong(-97);
        complete.snr = 7.25;
        QTest::newRow("complete") << complete
                                  << "<b>LoraWan provider:</b> Chirpstack<br><b>Last seen:</b> 2024-05-01 "
                                     "12:00:00<br><b>RSSI:</b> -97<br><b>SNR:</b> 7.25<br>";
        ServerTextStruct wholeSnr = complete;
        // The signal-to-noise value keeps the number type it was given: an integer 7 prints as 7,
        // while the double 7.0 in the late row prints as 7.0.
        wholeSnr.snr = qlonglong(7);
        QTest::newRow("integer snr") << wholeSnr
                                     << "<b>LoraWan provider:</b> Chirpstack<br><b>Last seen:</b> 2024-05-01 "
                                        "12:00:00<br><b>RSSI:</b> -97<br><b>SNR:</b> 7<br>";
        ServerTextStruct late = complete;
        late.snr = 7.0;
        // Red applies to the last-seen value alone; its label and the other lines stay as they
        // were.
        late.changeLastSeenColorToRed();
        QTest::newRow("late, whole snr") << late
                                         << "<b>LoraWan provider:</b> Chirpstack<br><b>Last seen:</b> <span "
                                            "style=\"color: red;\">2024-05-01 "
                                            "12:00:00</span><br><b>RSSI:</b> -97<br><b>SNR:</b> 7.0<br>";
        ServerTextStruct failed;
        // The provider text "Error" is itself what turns the line red and bold. The other labels
        // remain, with empty values.
        failed.gatewayProvider = "Error";
        QTest::newRow("query failed")
            << failed
            << "<b>LoraWan provider:</b> <span style=\"color: red;\"><b>Error</b></span><br>"
               "<b>Last seen:</b> <br><b>RSSI:</b> <br><b>SNR:</b> <br>";
        QTest::newRow("cleared")
            << ServerTextStruct()
            << "<b>LoraWan provider:</b> <br><b>Last seen:</b> <br><b>RSSI:</b> <br><b>SNR:</b> "
               "<br>";
        ServerTextStruct offline;
        // With this flag set, one sentence replaces the whole block, labels included.
        offline.internetIssue = true;
        QTest::newRow("no internet")
            << offline << "<span style=\"color: red;\"><b>Cannot communicate with Gateway</b></span>";
    }
    void gatewayBlock() {
        QFETCH(ServerTextStruct, server);
        QFETCH(QString, html);
        QCOMPARE(gatewayBlockText(server), html);
    }

    void merivaneBlock_data() {
        QTest::addColumn<MerivaneTextStruct>("merivane");
        QTest::addColumn<QString>("html");
        MerivaneTextStruct hostile;
        hostile.projectName = "<b>x</b><img src=y>";
        hostile.siteName = "Pier \"3\"";
        // In the last-seen line "Error" becomes red through the colour call and stays unbolded,
        // unlike the provider's "Error" in the gateway block.
        hostile.lastSeen = "Error";
        hostile.changeLastSeenColorToRed();
        QTest::newRow("service texts escaped, no value")
            << hostile
            << "<b>Found on project:</b> &lt;b&gt;x&lt;/b&gt;&lt;img src=y&gt;<br><b>Found on site:</b> Pier "
               "&quot;3&quot;<br><b>Last seen:</b> <span style=\"color: red;\">Error</span><br>";
        MerivaneTextStruct offline;
        offline.internetIssue = true;
        QTest::newRow("no internet")
            << offline << "<span style=\"color: red;\"><b>Cannot communicate with Merivane</b></span>";
    }
    void merivaneBlock() {
        QFETCH(MerivaneTextStruct, merivane);
        QFETCH(QString, html);
        QCOMPARE(merivaneBlockText(merivane), html);
    }

    // Nothing is asked of the board or the service; the reason names the
    // setting, and the check is over at once.
    void checksNotStarted_settingMissing() {
        Model model;
        CheckServiceSettings settings;
        // The URL is the one setting filled in, so the refusal has to come from the others. It
        // points at the local machine, which keeps a request sent by mistake from reaching a real
        // service.
        settings.url = QStringLiteral("https://127.0.0.1:1/prod/iot/checkRoad");
        CheckDeviceViewModel device(model, settings);
        CheckGatewayViewModel gateway(model, settings);
        // The spies must be connected before the start calls. No event loop runs between those
        // calls and the comparisons, so the signals have to be emitted inside the calls
        // themselves.
        QSignalSpy deviceWhy(&device, &CheckDeviceViewModel::signal_CheckNotStarted);
        QSignalSpy deviceEnd(&device, &CheckDeviceViewModel::signal_EndCheckConnection);
        QSignalSpy deviceStatus(&device, &CheckDeviceViewModel::signal_UpdateStatusText);
        QSignalSpy gatewayWhy(&gateway, &CheckGatewayViewModel::signal_CheckNotStarted);
        QSignalSpy gatewayEnd(&gateway, &CheckGatewayViewModel::signal_EndCheckConnection);

        device.checkConnectionStart();
        gateway.checkGatewayStart(QStringLiteral("A840411D2F8C4150"));

        QCOMPARE(deviceWhy.size(), 1);
        // Both absent settings appear in one message, the token first, so the user can correct
        // them in one go.
        QVERIFY(deviceWhy.at(0).at(0).toString().startsWith("The check service token is not set"));
        QVERIFY(deviceWhy.at(0).at(0).toString().contains("The internet probe URL is not set"));
        QCOMPARE(deviceEnd.size(), 1);
        QVERIFY(deviceStatus.isEmpty());
        // An empty busy job shows that the refused check did not leave the serial link reserved.
        QVERIFY(!device.running() && model.serial.busyJob().isEmpty());
        QCOMPARE(gatewayWhy.size(), 1);
        QVERIFY(gatewayWhy.at(0).at(0).toString().startsWith("The check service token is not set"));
        QCOMPARE(gatewayEnd.size(), 1);
    }
};

// The generated main creates an application object without a GUI. The .moc include after it is
// needed because a class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(TstConnectivityTexts)
#include "tst_connectivityTexts.moc"
