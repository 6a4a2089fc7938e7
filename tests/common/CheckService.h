#pragma once
// Runs tools/check-service-simulator for a test: a real HTTPS service on
// 127.0.0.1 whose certificate is signed by a CA made for this run with the
// openssl command, plus the plain HTTP probe. Steered through its standard
// input; every request it received is kept, as it logged it.

#include "model/checkService/CheckServiceSettings.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class CheckService {
public:
    // Letters and digits, as the service's tokens are; tests look for it in
    // every output.
    static const QString TOKEN;

    CheckService();
    ~CheckService();
    CheckService(const CheckService&) = delete;
    CheckService& operator=(const CheckService&) = delete;

    QString url() const;
    QString probeUrl() const;
    QString caFile() const { return dir_.filePath(QStringLiteral("ca.pem")); }
    // Settings that reach this service and trust its CA.
    CheckServiceSettings settings(const QString& token = TOKEN) const;
    // The same, as the environment the program reads them from.
    void exportEnvironment(const QString& token = TOKEN) const;
    // An environment for a child process (ostrell-cli) with these settings.
    QProcessEnvironment environment(const QString& token = TOKEN) const;

    // One control line, acknowledged.
    void control(const QString& line);
    // "/prod/iot/checkRoad?devEui=... token=match", one per service request.
    QStringList requests();
    QStringList probes();
    void clearLog();
    // Everything the service wrote, to search for the token.
    QString allOutput();

private:
    void pump(int timeoutMs);

    QTemporaryDir dir_;
    QProcess process_;
    int port_ = 0;
    int probePort_ = 0;
    int acks_ = 0;
    QByteArray pending_;
    QString output_;
    QStringList requests_;
    QStringList probes_;
};
