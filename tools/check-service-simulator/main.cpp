// check-service-simulator: the connectivity check service on this machine,
// for tests and the demo. An HTTPS listener on 127.0.0.1 answers
// GET /prod/iot/checkRoad?devEui=... and ?gwEui=... from a scenario, and a
// plain HTTP listener stands for the public internet probe.
//
//   check-service-simulator --cert FILE --key FILE [--port N] [--probe-port N]
//
// The token the service accepts is OSTRELL_CHECK_TOKEN of its environment;
// a request without it is answered 403. Standard output, one line each:
//   HTTPS PORT, PROBE-PORT PORT    once listening (port 0 picks free ones)
//   REQUEST PATH?QUERY token=match|wrong|missing      each service request
//   PROBE PATH                     each probe request
//   OK | ERR <why>                 each control line
// The token itself is never written.
//
// Control lines on standard input:
//   device EUI on-time|late|no-values|no-merivane|null
//       on-time: the platform's first last value is as recent as the network
//       server's last contact; late: 1.5 s older (a newer one follows it);
//       no-values: none; no-merivane: no platform part; null: {"result": null}.
//       Devices not named are answered 404.
//   project TEXT | site TEXT       names given in every device answer
//   gateway EUI SECONDS            last heard SECONDS ago (negative: ahead)
//   gateway EUI null|no-time       {"result": null} | a result without a time
//   gateway EUI text TEXT          the time sent as TEXT
//   fault slow MS                  every answer leaves MS later
//   fault drop                     the connection is cut in the middle of the body
//   fault not-json|empty|oversize  a body that is HTML, empty, or 1.5 MB
//   fault status CODE              every answer has this status
//   fault none                     answers are whole again
//   hold on|off                    on: answers to requests from now on are kept
//                                  until "release" (a query that hangs for as
//                                  long as a test wants); off: later ones leave
//                                  as usual, kept ones stay kept
//   release                        the kept answers leave now
//   probe on|off                   off: the probe closes the connection unanswered
//   quit
#include "ServiceScenario.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QSocketNotifier>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTimer>
#include <QUrlQuery>
#include <cstdio>
#include <memory>
#include <optional>
#include <unistd.h>
#include <utility>

namespace {

constexpr int MAX_REQUEST_HEAD = 16 * 1024;

void say(const QString& line) {
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

const char* reason(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    default:
        return "Status";
    }
}

struct Request {
    QString target; // path and query as sent
    QByteArray apiKey;
    bool hasApiKey = false;
};

// The request head once it has arrived whole; nothing while it is partial.
std::optional<Request> readHead(QByteArray& buffer, bool& malformed) {
    const int end = buffer.indexOf("\r\n\r\n");
    if (end < 0) {
        malformed = buffer.size() > MAX_REQUEST_HEAD;
        return std::nullopt;
    }
    const QList<QByteArray> lines = buffer.left(end).split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    if (first.size() != 3 || first.at(0) != "GET") {
        malformed = true;
        return std::nullopt;
    }
    Request r;
    r.target = QString::fromLatin1(first.at(1));
    for (int i = 1; i < lines.size(); ++i) {
        const int colon = lines.at(i).indexOf(':');
        if (colon > 0 && lines.at(i).left(colon).trimmed().toLower() == "x-api-key") {
            r.apiKey = lines.at(i).mid(colon + 1).trimmed();
            r.hasApiKey = true;
        }
    }
    return r;
}

void writeAnswer(QTcpSocket* socket, const ServiceAnswer& a) {
    QByteArray head = "HTTP/1.1 " + QByteArray::number(a.status) + ' ' + reason(a.status) +
                      "\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: " +
                      QByteArray::number(a.body.size()) + "\r\n\r\n";
    if (a.delivery == ServiceAnswer::Delivery::DROPPED_MID_BODY) {
        socket->write(head + a.body.left(a.body.size() / 2));
        socket->flush();
        QTimer::singleShot(50, socket, [socket] { socket->abort(); });
        return;
    }
    socket->write(head + a.body);
    socket->disconnectFromHost();
}

// Serves one connection at a time per socket: reads the head, then answers.
class Listener : public QTcpServer {
public:
    Listener(bool tls, ServiceScenario& scenario, QByteArray token, QSslCertificate cert, QSslKey key)
        : tls_(tls), scenario_(scenario), token_(std::move(token)), cert_(std::move(cert)),
          key_(std::move(key)) {}

protected:
    void incomingConnection(qintptr descriptor) override {
        QTcpSocket* socket = nullptr;
        if (tls_) {
            auto* secure = new QSslSocket(this);
            if (!secure->setSocketDescriptor(descriptor)) {
                delete secure;
                return;
            }
            secure->setLocalCertificate(cert_);
            secure->setPrivateKey(key_);
            secure->setPeerVerifyMode(QSslSocket::VerifyNone); // no client certificates
            secure->startServerEncryption();
            socket = secure;
        } else {
            socket = new QTcpSocket(this);
            if (!socket->setSocketDescriptor(descriptor)) {
                delete socket;
                return;
            }
        }
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] { onData(socket, *buffer); });
    }

private:
    void onData(QTcpSocket* socket, QByteArray& buffer) {
        buffer += socket->readAll();
        bool malformed = false;
        const std::optional<Request> request = readHead(buffer, malformed);
        if (malformed) {
            socket->abort();
            return;
        }
        if (!request)
            return;
        disconnect(socket, &QTcpSocket::readyRead, socket, nullptr);
        const QString path = request->target.section(QLatin1Char('?'), 0, 0);
        if (!tls_) {
            say(QStringLiteral("PROBE ") + request->target);
            if (!scenario_.probeOn()) {
                socket->abort();
                return;
            }
            ServiceAnswer ok;
            ok.body = QByteArrayLiteral("{}");
            writeAnswer(socket, ok);
            return;
        }
        const QString tokenState = !request->hasApiKey         ? QStringLiteral("missing")
                                   : request->apiKey == token_ ? QStringLiteral("match")
                                                               : QStringLiteral("wrong");
        say(QStringLiteral("REQUEST %1 token=%2").arg(request->target, tokenState));
        QMap<QString, QString> query;
        const QUrlQuery q(request->target.section(QLatin1Char('?'), 1));
        for (const auto& item : q.queryItems(QUrl::FullyDecoded))
            query.insert(item.first, item.second);
        const ServiceAnswer a = scenario_.answer(path, query, tokenState == QLatin1String("match"),
                                                 QDateTime::currentDateTimeUtc());
        QPointer<QTcpSocket> guard(socket);
        if (scenario_.holding()) {
            held_.append({guard, a});
            return;
        }
        QTimer::singleShot(a.delayMs, this, [guard, a] {
            if (guard)
                writeAnswer(guard, a);
        });
    }

public:
    void release() {
        for (const auto& [socket, answer] : std::exchange(held_, {}))
            if (socket)
                writeAnswer(socket, answer);
    }

private:
    QList<std::pair<QPointer<QTcpSocket>, ServiceAnswer>> held_;

    bool tls_;
    ServiceScenario& scenario_;
    QByteArray token_;
    QSslCertificate cert_;
    QSslKey key_;
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption(
        {QStringLiteral("cert"), QStringLiteral("server certificate (PEM)"), QStringLiteral("FILE")});
    parser.addOption(
        {QStringLiteral("key"), QStringLiteral("its private key (PEM)"), QStringLiteral("FILE")});
    parser.addOption({QStringLiteral("port"), QStringLiteral("HTTPS port (0: any)"), QStringLiteral("N"),
                      QStringLiteral("0")});
    parser.addOption({QStringLiteral("probe-port"), QStringLiteral("probe port (0: any)"),
                      QStringLiteral("N"), QStringLiteral("0")});
    parser.addHelpOption();
    parser.process(app);

    const QByteArray token = qgetenv("OSTRELL_CHECK_TOKEN");
    QFile certFile(parser.value(QStringLiteral("cert")));
    QFile keyFile(parser.value(QStringLiteral("key")));
    if (token.isEmpty() || !certFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly)) {
        std::fputs("check-service-simulator: needs --cert, --key and OSTRELL_CHECK_TOKEN\n", stderr);
        return 2;
    }
    const QSslCertificate cert(&certFile, QSsl::Pem);
    const QSslKey key(&keyFile, QSsl::Rsa, QSsl::Pem);
    if (cert.isNull() || key.isNull()) {
        std::fputs("check-service-simulator: the certificate or the key cannot be read\n", stderr);
        return 2;
    }

    ServiceScenario scenario;
    Listener service(true, scenario, token, cert, key);
    Listener probe(false, scenario, token, cert, key);
    if (!service.listen(QHostAddress::LocalHost, parser.value(QStringLiteral("port")).toUShort()) ||
        !probe.listen(QHostAddress::LocalHost, parser.value(QStringLiteral("probe-port")).toUShort())) {
        std::fputs("check-service-simulator: cannot listen\n", stderr);
        return 2;
    }
    say(QStringLiteral("HTTPS %1").arg(service.serverPort()));
    say(QStringLiteral("PROBE-PORT %1").arg(probe.serverPort()));

    QByteArray pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char chunk[4096];
        const ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (got <= 0) {
            // The test or the demo that started us is gone.
            input.setEnabled(false);
            app.quit();
            return;
        }
        pending.append(chunk, static_cast<int>(got));
        int nl;
        while ((nl = pending.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(pending.left(nl)).trimmed();
            pending.remove(0, nl + 1);
            if (line == QLatin1String("release")) {
                service.release();
                say(QStringLiteral("OK"));
                continue;
            }
            if (line == QLatin1String("quit")) {
                say(QStringLiteral("OK"));
                app.quit();
                return;
            }
            QString why;
            say(scenario.apply(line, why) ? QStringLiteral("OK") : QStringLiteral("ERR ") + why);
        }
    });
    return app.exec();
}
