/*
 * Tries two HTTP requests one after the other and turns each result into a flag and one sentence.
 * run() checks the settings, get() sends a request and waits for it in a local event loop, and
 * transportFailure() words the cases where no HTTP status came back. The query is made whether or
 * not the probe succeeded, so both lines of the result are filled on each path. Nothing is kept
 * between calls.
 */
#include "model/settings/ConnectionTest.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslError>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

namespace ConnectionTest {

const QString TEST_GATEWAY_EUI = QStringLiteral("0000000000000000");

namespace {

// Answered means that an HTTP status arrived, whatever its value; judging the status is left to
// run().
struct Outcome {
    bool answered = false;
    int status = 0;
    QString failure; // when not answered, in plain words
};

// port() is -1 when the URL names none, so a port is shown only if it was written. The path and
// query are left out.
QString hostOf(const QUrl& url) {
    return url.port() > 0 ? QStringLiteral("%1:%2").arg(url.host()).arg(url.port()) : url.host();
}

QString transportFailure(QNetworkReply::NetworkError error, const QUrl& url, const QStringList& tlsProblems,
                         const QString& errorText, int timeoutMs) {
    switch (error) {
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("the name %1 could not be resolved (DNS)").arg(url.host());
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("%1 refused the connection").arg(hostOf(url));
    case QNetworkReply::RemoteHostClosedError:
        return QStringLiteral("%1 closed the connection without answering").arg(hostOf(url));
    // Aborting a reply gives the cancelled error. Here only the time limits abort one, so both
    // cases are worded as a time-out.
    case QNetworkReply::OperationCanceledError:
    case QNetworkReply::TimeoutError:
        // Divided as a real number, so 1500 ms shows as 1.5 and 5000 ms as 5.
        return QStringLiteral("no answer within %1 s (time-out)").arg(timeoutMs / 1000.0);
    case QNetworkReply::SslHandshakeFailedError:
        // The problems gathered from sslErrors say more than the general error text, which serves
        // only when there are none.
        return tlsProblems.isEmpty() ? QStringLiteral("the TLS handshake failed: %1").arg(errorText)
                                     : QStringLiteral("TLS: the server's certificate is not trusted: %1")
                                           .arg(tlsProblems.join(QStringLiteral("; ")));
    default:
        break;
    }
    return errorText;
}

// Blocks the calling thread until the reply finishes or is aborted. The manager and the loop are
// local, so the thread needs no running event loop of its own.
Outcome get(const QNetworkRequest& base, const QList<QSslCertificate>& extraCertificates, int timeoutMs) {
    QNetworkRequest request(base);
    // A redirect would carry the token elsewhere: none is followed.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(timeoutMs);
    if (request.url().scheme() == QLatin1String("https")) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        // Added to the system's certificates, not put in their place, so servers with a public
        // certificate still pass.
        tls.setCaCertificates(tls.caCertificates() + extraCertificates);
        request.setSslConfiguration(tls);
    }
    QNetworkAccessManager manager;
    QNetworkReply* reply = manager.get(request);
    QStringList tlsProblems;
    // Only records the problems. Since ignoreSslErrors is not called, the handshake still fails.
    // Several certificates of a chain can report the same text, hence the test for duplicates.
    QObject::connect(reply, &QNetworkReply::sslErrors, [&tlsProblems](const QList<QSslError>& errors) {
        for (const QSslError& e : errors)
            if (!tlsProblems.contains(e.errorString()))
                tlsProblems.append(e.errorString());
    });
    // Also the context object of the timer below: when the loop is destroyed the timer's call is
    // dropped, so it cannot reach a deleted reply.
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The transfer time-out covers the waits; this bounds the whole.
    QTimer::singleShot(timeoutMs + 1000, &loop, [reply] { reply->abort(); });
    // If the reply has already finished, its signal is past and the loop would not be ended by it.
    if (!reply->isFinished())
        loop.exec();
    Outcome o;
    // Read in place of error(), because Qt also reports statuses such as 401 and 404 as errors,
    // and here they are answers.
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isNull()) {
        o.answered = true;
        o.status = status.toInt();
    } else {
        o.failure =
            transportFailure(reply->error(), request.url(), tlsProblems, reply->errorString(), timeoutMs);
    }
    // Deleted while the manager that owns it still exists.
    delete reply;
    return o;
}

} // namespace

Result run(const CheckServiceSettings& settings, int probeTimeoutMs, int queryTimeoutMs) {
    Result result;
    const QUrl probeUrl(settings.probeUrl, QUrl::StrictMode);
    const QString probeHead = QStringLiteral("Internet probe (%1): ").arg(hostOf(probeUrl));
    // The step keeps its default of not ok, and the service is still tried.
    if (settings.probeUrl.isEmpty() || !probeUrl.isValid() || probeUrl.host().isEmpty()) {
        result.probe.text = QStringLiteral("Internet probe: the probe URL is not set or not a URL");
    } else {
        const Outcome o = get(QNetworkRequest(probeUrl), settings.extraCertificates, probeTimeoutMs);
        // Redirects are not followed, so a login page that redirects the probe with 302 shows up
        // as a status other than 200.
        result.probe.ok = o.answered && o.status == 200;
        result.probe.text =
            probeHead + (result.probe.ok ? QStringLiteral("answered")
                         : o.answered    ? QStringLiteral("answered with status %1, not 200").arg(o.status)
                                         : o.failure);
    }

    const QUrl serviceUrl(settings.url, QUrl::StrictMode);
    const QString serviceHead = QStringLiteral("Check service (%1): ").arg(hostOf(serviceUrl));
    // HTTPS is required here, unlike for the probe, because this request carries the token.
    if (settings.url.isEmpty() || !serviceUrl.isValid() || serviceUrl.host().isEmpty() ||
        serviceUrl.scheme() != QLatin1String("https")) {
        result.service.text = QStringLiteral("Check service: the URL is not set or not an HTTPS URL");
        return result;
    }
    // Tested before any request is built, so a missing token costs no waiting.
    if (settings.token.isEmpty()) {
        result.service.text = serviceHead + QStringLiteral("no token is set");
        return result;
    }
    QUrl url(serviceUrl);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("gwEui"), TEST_GATEWAY_EUI);
    // Replaces any query the configured URL already had.
    url.setQuery(query);
    QNetworkRequest request(url);
    request.setRawHeader(QByteArrayLiteral("X-Api-Key"), settings.token.toUtf8());
    const Outcome o = get(request, settings.extraCertificates, queryTimeoutMs);
    if (!o.answered) {
        result.service.text = serviceHead + o.failure;
    } else if (o.status == 401 || o.status == 403) {
        result.service.text =
            serviceHead +
            QStringLiteral("the service refused the token (status %1): check the token").arg(o.status);
    } else if ((o.status >= 200 && o.status < 300) || o.status == 404) {
        result.service.ok = true;
        result.service.text = serviceHead + QStringLiteral("the service accepted the token");
    } else {
        result.service.text =
            serviceHead + QStringLiteral("the service answered with status %1").arg(o.status);
    }
    return result;
}

} // namespace ConnectionTest
