#include "model/DataRazaRarizivModel.h"

#include "model/RazaRarizivReplies.h"

#include <QEventLoop>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrl>
#include <QVariantMap>

Q_LOGGING_CATEGORY(lcCheckService, "ostrell.checkservice")

const QString DataRazaRarizivModel::WRONG_DEV_EUI_TEXT =
    QStringLiteral("RazaRarizivModel: Error devEui has incorrect size. Abort");
const QString DataRazaRarizivModel::WRONG_GATEWAY_EUI_TEXT =
    QStringLiteral("RazaRarizivModel: Error gateway Eui has incorrect size. Abort");
const QString DataRazaRarizivModel::TRANSPORT_FAILURE_TEXT = QStringLiteral("Une erreur s'est produite : ");
const QString DataRazaRarizivModel::QUERY_FAILURE_TEXT = QStringLiteral("Erreur lors de la requête : ");

namespace {
constexpr int DEV_EUI_LENGTH = 16;

// Runs one request to its end in a local event loop; aborts it when the body
// grows past the cap or the whole exchange outlasts `overallMs` (0: no bound).
void waitFor(QNetworkReply* reply, bool& tooLarge, int overallMs, QEventLoop::ProcessEventsFlags flags) {
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(
        reply, &QNetworkReply::downloadProgress, reply, [reply, &tooLarge](qint64 got, qint64 total) {
            if (got > RazaRarizivReplies::MAX_REPLY_BYTES || total > RazaRarizivReplies::MAX_REPLY_BYTES) {
                tooLarge = true;
                reply->abort();
            }
        });
    QTimer overall;
    if (overallMs > 0) {
        overall.setSingleShot(true);
        QObject::connect(&overall, &QTimer::timeout, reply, &QNetworkReply::abort);
        overall.start(overallMs);
    }
    if (!reply->isFinished())
        loop.exec(flags);
}
} // namespace

DataRazaRarizivModel::DataRazaRarizivModel(CheckServiceSettings settings, int queryTimeoutMs)
    : settings_(std::move(settings)), queryTimeoutMs_(queryTimeoutMs) {}

bool DataRazaRarizivModel::isGatewayEuiFormat(const QString& chaine) {
    return RazaRarizivReplies::isGatewayEuiFormat(chaine);
}

const QSslConfiguration& DataRazaRarizivModel::tlsConfiguration() const {
    std::call_once(tlsOnce_, [this] {
        tls_ = QSslConfiguration::defaultConfiguration();
        tls_.setCaCertificates(tls_.caCertificates() + settings_.extraCertificates);
    });
    return tls_;
}

DataRazaRarizivModel::Reply DataRazaRarizivModel::query(const QUrlQuery& parameters) const {
    QUrl url(settings_.url);
    url.setQuery(parameters);
    QNetworkRequest request(url);
    request.setRawHeader(QByteArrayLiteral("X-Api-Key"), settings_.token.toUtf8());
    // A redirect would carry the token elsewhere: none is followed.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(queryTimeoutMs_);
    request.setSslConfiguration(tlsConfiguration());

    QNetworkAccessManager manager;
    Reply result;
    QNetworkReply* reply = manager.get(request);
    waitFor(reply, result.tooLarge, queryTimeoutMs_, QEventLoop::AllEvents);
    if (result.tooLarge) {
        result.failure =
            QStringLiteral("the reply is larger than %1 bytes").arg(RazaRarizivReplies::MAX_REPLY_BYTES);
    } else if (reply->error() != QNetworkReply::NoError &&
               reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isNull()) {
        result.failure = reply->error() == QNetworkReply::OperationCanceledError
                             ? QStringLiteral("no answer within %1 s").arg(queryTimeoutMs_ / 1000.0)
                             : reply->errorString();
    } else if (reply->error() != QNetworkReply::NoError &&
               reply->error() < QNetworkReply::ContentAccessDenied) {
        // A status came, but the body was cut short.
        result.failure = reply->errorString();
    } else {
        result.transported = true;
        result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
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

TaskResult DataRazaRarizivModel::getDeviceInfo(const QVariantList& parameters) const {
    const QString devEui = parameters.isEmpty() ? QString() : parameters.first().toString();
    if (devEui.size() != DEV_EUI_LENGTH) {
        qCWarning(lcCheckService).noquote() << WRONG_DEV_EUI_TEXT;
        return {true, QVariant()};
    }
    QUrlQuery parametersQuery;
    parametersQuery.addQueryItem(QStringLiteral("devEui"),
                                 QString::fromLatin1(QUrl::toPercentEncoding(devEui)));
    const Reply reply = query(parametersQuery);
    if (!reply.transported) {
        qCWarning(lcCheckService).noquote() << TRANSPORT_FAILURE_TEXT + reply.failure;
        return {true, QVariant()};
    }
    if (reply.status != 200) {
        qCWarning(lcCheckService).noquote() << QUERY_FAILURE_TEXT + QString::number(reply.status);
        return {true, QVariant()};
    }
    const RazaRarizivReplies::DeviceReply read = RazaRarizivReplies::readDeviceReply(reply.body);
    if (!read.info) {
        qCWarning(lcCheckService).noquote()
            << QUERY_FAILURE_TEXT + QString::number(reply.status) +
                   (read.noResult ? QString() : QStringLiteral(" (") + read.failure + QLatin1Char(')'));
        return {true, QVariant()};
    }
    return {false, QVariant::fromValue(*read.info)};
}

TaskResult DataRazaRarizivModel::getGatewayInfo(const QVariantList& parameters) const {
    const QString gatewayEui = parameters.isEmpty() ? QString() : parameters.first().toString().trimmed();
    if (!isGatewayEuiFormat(gatewayEui)) {
        qCWarning(lcCheckService).noquote() << WRONG_GATEWAY_EUI_TEXT;
        return {true, QVariantMap()};
    }
    QUrlQuery parametersQuery;
    parametersQuery.addQueryItem(QStringLiteral("gwEui"), gatewayEui);
    const Reply reply = query(parametersQuery);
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

bool DataRazaRarizivModel::checkInternet(const QString& url, int timeoutMs) const {
    if (url.isEmpty())
        return false;
    QNetworkRequest request{QUrl(url)};
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(timeoutMs);
    QNetworkAccessManager manager;
    QNetworkReply* reply = manager.get(request);
    bool tooLarge = false;
    // On the GUI thread: clicks and keys wait until the probe is over.
    waitFor(reply, tooLarge, timeoutMs, QEventLoop::ExcludeUserInputEvents);
    const bool reached = !tooLarge && reply->error() == QNetworkReply::NoError &&
                         reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200;
    delete reply;
    return reached;
}
