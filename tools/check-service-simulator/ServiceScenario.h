#pragma once
// What the simulated check service answers: devices and gateways it knows,
// and a fault that spoils every answer while it is set. Changed by control
// lines (see main.cpp for their list); turned into HTTP answers here.

#include <QByteArray>
#include <QDateTime>
#include <QMap>
#include <QString>

struct ServiceAnswer {
    int status = 200;
    QByteArray body;
    enum class Delivery { WHOLE, DROPPED_MID_BODY } delivery = Delivery::WHOLE;
    int delayMs = 0;
};

class ServiceScenario {
public:
    // How a device's last values stand against the network server's last
    // contact; NULL_RESULT answers {"result": null}.
    enum class Device { ON_TIME, LATE, NO_VALUES, NO_MERIVANE, NULL_RESULT };
    enum class Fault { NONE, SLOW, DROP, NOT_JSON, EMPTY, OVERSIZE, STATUS };

    // One control line; false with `why` set when it is not understood.
    bool apply(const QString& line, QString& why);

    // The answer to GET /prod/iot/checkRoad with this query, for a request
    // whose token matched or not.
    ServiceAnswer answer(const QString& path, const QMap<QString, QString>& query, bool tokenMatched,
                         const QDateTime& now) const;

    bool probeOn() const { return probeOn_; }
    // Answers are kept until released.
    bool holding() const { return holding_; }

private:
    QByteArray deviceBody(const QString& devEui, Device device, const QDateTime& now) const;

    QMap<QString, Device> devices_;
    // A gateway's last contact, as seconds before the request, or a text
    // sent as is, or null.
    struct Gateway {
        enum class Kind { AGE, TEXT, NULL_RESULT, NO_TIME } kind = Kind::AGE;
        double ageSeconds = 0;
        QString text;
    };
    QMap<QString, Gateway> gateways_;
    QString projectName_ = QStringLiteral("Viaduct North");
    QString siteName_ = QStringLiteral("Pier 3");
    Fault fault_ = Fault::NONE;
    int faultValue_ = 0;
    bool probeOn_ = true;
    bool holding_ = false;
};
