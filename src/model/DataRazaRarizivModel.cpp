/*
 * Asks the check service about a device or gateway and probes whether the internet is reachable. A
 * look-up validates its identifier, sends one GET through query(), then turns transport failure,
 * HTTP status and reply parsing into a TaskResult whose first field is true on failure. query()
 * blocks its thread in a local event loop, and another thread can end it through a QueryStop,
 * whose mutex guards the flag and the reply pointer. The probe uses blocking sockets on a thread
 * of its own instead.
 */
#include "model/DataRazaRarizivModel.h"

#include "model/checkService/RazaRarizivReplies.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QVariantMap>
#include <chrono>
#include <future>
#include <thread>

Q_LOGGING_CATEGORY(lcCheckService, "ostrell.checkservice")

const QString DataRazaRarizivModel::WRONG_DEV_EUI_TEXT =
    QStringLiteral("RazaRarizivModel: Error devEui has incorrect size. Abort");
const QString DataRazaRarizivModel::WRONG_GATEWAY_EUI_TEXT =
    QStringLiteral("RazaRarizivModel: Error gateway Eui has incorrect size. Abort");
const QString DataRazaRarizivModel::TRANSPORT_FAILURE_TEXT = QStringLiteral("Une erreur s'est produite : ");
const QString DataRazaRarizivModel::QUERY_FAILURE_TEXT = QStringLiteral("Erreur lors de la requête : ");
const QString DataRazaRarizivModel::STOPPED_TEXT = QStringLiteral("the query was stopped");

// The flag is set even when no reply is attached yet, so a stop that comes before the request is
// remembered and attach() refuses it.
void QueryStop::stop() {
    std::lock_guard<std::mutex> lock(mutex_);
    stopped_ = true;
    // The reply belongs to the querying thread: its own loop aborts it. Under
    // the lock, so the reply cannot be deleted before the call is posted.
    if (reply_)
        QMetaObject::invokeMethod(
            reply_, [reply = reply_] { reply->abort(); }, Qt::QueuedConnection);
}

bool QueryStop::stopped() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return stopped_;
}

// The test and the store share one lock, so a stop either comes first and gives false here, or
// comes later and finds the reply to abort. On false the reply is not recorded and the caller must
// abort it.
bool QueryStop::attach(QNetworkReply* reply) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopped_)
        return false;
    reply_ = reply;
    return true;
}

// Must run before the reply is deleted; afterwards stop() only sets the flag. An abort already
// queued is discarded by Qt when the reply is destroyed.
void QueryStop::detach() {
    std::lock_guard<std::mutex> lock(mutex_);
    reply_ = nullptr;
}

namespace {
// Counted in characters; only the length is checked, not the digits.
constexpr int DEV_EUI_LENGTH = 16;

// Runs one request to its end in a local event loop; aborts it when the body
// grows past the cap or the whole exchange outlasts `overallMs` (0: no bound).
void waitFor(QNetworkReply* reply, bool& tooLarge, int overallMs) {
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(
        reply, &QNetworkReply::downloadProgress, reply, [reply, &tooLarge](qint64 got, qint64 total) {
            // total is -1 when the server announces no length, so the bytes received are tested
            // too. An announced length over the cap ends the transfer early. abort() emits
            // finished, which quits the loop.
            if (got > RazaRarizivReplies::MAX_REPLY_BYTES || total > RazaRarizivReplies::MAX_REPLY_BYTES) {
                tooLarge = true;
                reply->abort();
            }
        });
    // The request's transfer timeout starts again whenever data moves, so a server sending a
    // trickle could hold the loop for long; this timer bounds the whole exchange.
    QTimer overall;
    if (overallMs > 0) {
        overall.setSingleShot(true);
        QObject::connect(&overall, &QTimer::timeout, reply, &QNetworkReply::abort);
        overall.start(overallMs);
    }
    // A reply aborted before this call has already emitted finished, so the loop would wait for a
    // signal that does not come again.
    if (!reply->isFinished())
        loop.exec();
}
} // namespace

DataRazaRarizivModel::DataRazaRarizivModel(CheckServiceSettings settings, int queryTimeoutMs)
    : settings_(std::move(settings)), queryTimeoutMs_(queryTimeoutMs) {}

bool DataRazaRarizivModel::isGatewayEuiFormat(const QString& chaine) {
    return RazaRarizivReplies::isGatewayEuiFormat(chaine);
}

const QSslConfiguration& DataRazaRarizivModel::tlsConfiguration() const {
    // Built once, by the first query, even if several threads query together. The extra
    // certificates are added to the default ones and do not replace them.
    std::call_once(tlsOnce_, [this] {
        tls_ = QSslConfiguration::defaultConfiguration();
        tls_->setCaCertificates(tls_->caCertificates() + settings_.extraCertificates);
    });
    return *tls_;
}

DataRazaRarizivModel::Reply DataRazaRarizivModel::query(const QUrlQuery& parameters, QueryStop* stop) const {
    QUrl url(settings_.url);
    url.setQuery(parameters);
    QNetworkRequest request(url);
    request.setRawHeader(QByteArrayLiteral("X-Api-Key"), settings_.token.toUtf8());
    // A redirect would carry the token elsewhere: none is followed.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(queryTimeoutMs_);
    request.setSslConfiguration(tlsConfiguration());

    // Made per call because a manager belongs to the thread that creates it; this lets query() run
    // on whichever thread calls it.
    QNetworkAccessManager manager;
    Reply result;
    QNetworkReply* reply = manager.get(request);
    // Already stopped: the reply is aborted at once, and waitFor() returns without entering its
    // loop.
    if (stop && !stop->attach(reply))
        reply->abort();
    waitFor(reply, result.tooLarge, queryTimeoutMs_);
    if (stop)
        stop->detach();
    // A stop and an oversized body both end in an aborted reply, the same error a time-out gives.
    // They must be tested first, or they would be reported as "no answer within".
    if (stop && stop->stopped()) {
        result.failure = STOPPED_TEXT;
    } else if (result.tooLarge) {
        result.failure =
            QStringLiteral("the reply is larger than %1 bytes").arg(RazaRarizivReplies::MAX_REPLY_BYTES);
    } else if (reply->error() != QNetworkReply::NoError &&
               reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isNull()) {
        // No status arrived. With the other causes of an abort ruled out above, a cancelled
        // operation is a time-out; 2500 ms is shown as 2.5 s.
        result.failure = reply->error() == QNetworkReply::OperationCanceledError
                             ? QStringLiteral("no answer within %1 s").arg(queryTimeoutMs_ / 1000.0)
                             : reply->errorString();
    } else if (reply->error() != QNetworkReply::NoError &&
               reply->error() < QNetworkReply::ContentAccessDenied) {
        // A status came, but the body was cut short.
        result.failure = reply->errorString();
    } else {
        // An HTTP error such as 404 lands here as well: transported means the server answered, and
        // callers must still check the status.
        result.transported = true;
        result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // Asks for one byte more than the cap, so a body of exactly the cap passes and a longer
        // one shows itself by its size.
        result.body = reply->read(RazaRarizivReplies::MAX_REPLY_BYTES + 1);
        if (result.body.size() > RazaRarizivReplies::MAX_REPLY_BYTES) {
            result.transported = false;
            result.tooLarge = true;
            result.failure =
                QStringLiteral("the reply is larger than %1 bytes").arg(RazaRarizivReplies::MAX_REPLY_BYTES);
        }
    }
    delete reply;
    return result;
}

TaskResult DataRazaRarizivModel::getDeviceInfo(const QVariantList& parameters,
                                               const std::shared_ptr<QueryStop>& stop) const {
    // A missing parameter becomes an empty string and fails the length test. The text is not
    // trimmed, so surrounding blanks count towards the 16.
    const QString devEui = parameters.isEmpty() ? QString() : parameters.first().toString();
    if (devEui.size() != DEV_EUI_LENGTH) {
        qCWarning(lcCheckService).noquote() << WRONG_DEV_EUI_TEXT;
        return {true, QVariant()};
    }
    QUrlQuery parametersQuery;
    // Since only the length was checked, the text may hold characters with a meaning in a query:
    // an "&" is sent as %26 instead of starting another parameter.
    parametersQuery.addQueryItem(QStringLiteral("devEui"),
                                 QString::fromLatin1(QUrl::toPercentEncoding(devEui)));
    const Reply reply = query(parametersQuery, stop.get());
    if (!reply.transported) {
        qCWarning(lcCheckService).noquote() << TRANSPORT_FAILURE_TEXT + reply.failure;
        return {true, QVariant()};
    }
    // Redirects are not followed, so a 302 also ends here as a failure.
    if (reply.status != 200) {
        qCWarning(lcCheckService).noquote() << QUERY_FAILURE_TEXT + QString::number(reply.status);
        return {true, QVariant()};
    }
    const RazaRarizivReplies::DeviceReply read = RazaRarizivReplies::readDeviceReply(reply.body);
    // A 200 reply can still lack device data. The parser's reason is added in brackets unless it
    // reports noResult, where only the status is logged.
    if (!read.info) {
        qCWarning(lcCheckService).noquote()
            << QUERY_FAILURE_TEXT + QString::number(reply.status) +
                   (read.noResult ? QString() : QStringLiteral(" (") + read.failure + QLatin1Char(')'));
        return {true, QVariant()};
    }
    return {false, QVariant::fromValue(*read.info)};
}

// Same steps as getDeviceInfo(), but the identifier is trimmed first and a failure carries an
// empty map rather than a null variant, so the result holds a map either way.
TaskResult DataRazaRarizivModel::getGatewayInfo(const QVariantList& parameters,
                                                const std::shared_ptr<QueryStop>& stop) const {
    const QString gatewayEui = parameters.isEmpty() ? QString() : parameters.first().toString().trimmed();
    if (!isGatewayEuiFormat(gatewayEui)) {
        qCWarning(lcCheckService).noquote() << WRONG_GATEWAY_EUI_TEXT;
        return {true, QVariantMap()};
    }
    QUrlQuery parametersQuery;
    parametersQuery.addQueryItem(QStringLiteral("gwEui"), gatewayEui);
    const Reply reply = query(parametersQuery, stop.get());
    if (!reply.transported) {
        qCWarning(lcCheckService).noquote() << TRANSPORT_FAILURE_TEXT + reply.failure;
        return {true, QVariantMap()};
    }
    if (reply.status != 200) {
        qCWarning(lcCheckService).noquote() << QUERY_FAILURE_TEXT + QString::number(reply.status);
        return {true, QVariantMap()};
    }
    const RazaRarizivReplies::GatewayReply read = RazaRarizivReplies::readGatewayReply(reply.body);
    if (!read.ok) {
        qCWarning(lcCheckService).noquote() << QUERY_FAILURE_TEXT + QString::number(reply.status) +
                                                   QStringLiteral(" (") + read.failure + QLatin1Char(')');
        return {true, QVariantMap()};
    }
    return {false, QVariantMap{{QStringLiteral("lastSeen"), read.lastSeen}}};
}

bool DataRazaRarizivModel::checkInternet() const {
    return checkInternet(settings_.probeUrl, PROBE_TIMEOUT_MS);
}

namespace {
constexpr int MAX_PROBE_HEAD_BYTES = 8 * 1024;

// One plain GET on blocking socket calls, which run no event loop: true when
// the status line says 200 before the deadline.
bool probeOnce(const QUrl& url, QDeadlineTimer deadline) {
    const bool secure = url.scheme() == QLatin1String("https");
    std::unique_ptr<QTcpSocket> socket;
    if (secure) {
        auto* ssl = new QSslSocket;
        socket.reset(ssl);
        // 443 applies only when the address names no port; the plain branch does the same with 80.
        ssl->connectToHostEncrypted(url.host(), static_cast<quint16>(url.port(443)));
        // At least 1 ms is passed, because these wait calls take -1 as no time limit. The wait
        // covers the TLS handshake as well as the connection.
        if (!ssl->waitForEncrypted(qMax(1, int(deadline.remainingTime()))))
            return false;
    } else {
        socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(url.host(), static_cast<quint16>(url.port(80)));
        if (!socket->waitForConnected(qMax(1, int(deadline.remainingTime()))))
            return false;
    }
    // The request line needs a path, so an address without one asks for "/".
    const QByteArray target = url.path(QUrl::FullyEncoded).isEmpty()
                                  ? QByteArrayLiteral("/")
                                  : url.path(QUrl::FullyEncoded).toLatin1();
    const QByteArray query = url.hasQuery() ? "?" + url.query(QUrl::FullyEncoded).toLatin1() : QByteArray();
    // port() is -1 when the address names none; the Host header then carries the bare host name,
    // otherwise "host:8080" style.
    const QByteArray host = url.host(QUrl::FullyEncoded).toLatin1() +
                            (url.port() > 0 ? ":" + QByteArray::number(url.port()) : QByteArray());
    socket->write("GET " + target + query + " HTTP/1.1\r\nHost: " + host +
                  "\r\nUser-Agent: Ostrell\r\nConnection: close\r\n\r\n");
    QByteArray head;
    // Only the status line is needed, so reading stops at the first line break. The size cap and
    // the deadline end the loop when a peer sends data without one.
    while (!head.contains("\r\n")) {
        if (head.size() > MAX_PROBE_HEAD_BYTES || deadline.hasExpired())
            return false;
        if (socket->bytesToWrite() > 0)
            socket->waitForBytesWritten(qMax(1, int(deadline.remainingTime())));
        // Data may already have arrived while the request was being written; waiting then would
        // wait for further bytes that might not come.
        if (socket->bytesAvailable() == 0 &&
            !socket->waitForReadyRead(qMax(1, int(deadline.remainingTime()))))
            return false;
        head += socket->read(MAX_PROBE_HEAD_BYTES);
    }
    // "HTTP/1.1 200 OK"
    const QList<QByteArray> status = head.left(head.indexOf("\r\n")).split(' ');
    // Only 200 counts: a 204 or a 301 is reported as not reached.
    return status.size() >= 2 && status.at(0).startsWith("HTTP/") && status.at(1) == "200";
}
} // namespace

bool DataRazaRarizivModel::checkInternet(const QString& url, int timeoutMs) const {
    const QUrl target(url, QUrl::StrictMode);
    // Rejects an address that cannot be probed before a thread is started for it.
    if (url.isEmpty() || !target.isValid() || target.host().isEmpty() ||
        (target.scheme() != QLatin1String("http") && target.scheme() != QLatin1String("https")))
        return false;
    // On a thread of its own, so that a name lookup that does not end (it
    // cannot be given a time-out) still leaves the caller at the deadline;
    // the caller only waits, and runs none of its events meanwhile.
    auto outcome = std::make_shared<std::promise<bool>>();
    std::future<bool> reached = outcome->get_future();
    // Starts before the thread does, so its start-up time counts against the limit.
    const QDeadlineTimer deadline(timeoutMs);
    // Everything is captured by value and no member is used, so the thread may outlive both this
    // call and the object. The shared promise gives a late result somewhere to go.
    std::thread([target, deadline, outcome] { outcome->set_value(probeOnce(target, deadline)); }).detach();
    // get() is reached only once the result is ready; called earlier, it would block past the
    // deadline. On a time-out the answer is false.
    return reached.wait_for(std::chrono::milliseconds(timeoutMs)) == std::future_status::ready &&
           reached.get();
}
