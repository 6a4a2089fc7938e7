#pragma once
// Client of the check service, which tells what the far end of a device's
// data road knows: the network server's last contact with a device or a
// gateway, and the data platform's last values. Also the internet probe.
//
// The two queries run on worker threads, each in an event loop of its own
// (a network manager per call, so concurrent calls share nothing); a query
// can be stopped from another thread (QueryStop). The probe is called on the
// GUI thread and blocks it for at most its time-out without running any of
// its events: a check step cannot start again inside it. The token travels only in
// the request's "X-Api-Key" header: no line written here shows it.
// Certificates are verified; the settings' CA file only adds trust.

#include "config/RazaRarizivSendingProtocol.h"
#include "model/SerialComModel.h"
#include "model/checkService/CheckServiceSettings.h"

#include <QByteArray>
#include <QSslConfiguration>
#include <QString>
#include <QUrlQuery>
#include <QVariantList>
#include <memory>
#include <mutex>
#include <optional>

class QNetworkReply;

// Ends a query in flight from another thread (a check closed with its
// window): the query then returns at once as a transport failure. A stop
// that comes before the query starts makes it fail without sending.
class QueryStop {
public:
    void stop();
    bool stopped() const;

private:
    friend class DataRazaRarizivModel;
    // False when stopped already.
    bool attach(QNetworkReply* reply);
    void detach();

    mutable std::mutex mutex_;
    bool stopped_ = false;
    QNetworkReply* reply_ = nullptr;
};

class DataRazaRarizivModel {
public:
    static constexpr int QUERY_TIMEOUT_MS = 30000;
    static constexpr int PROBE_TIMEOUT_MS = 1000;
    static const QString WRONG_DEV_EUI_TEXT;
    static const QString WRONG_GATEWAY_EUI_TEXT;
    static const QString TRANSPORT_FAILURE_TEXT; // followed by the failure's description
    static const QString QUERY_FAILURE_TEXT;     // followed by the status
    static const QString STOPPED_TEXT;           // the failure of a stopped query

    explicit DataRazaRarizivModel(CheckServiceSettings settings = CheckServiceSettings::current(),
                                  int queryTimeoutMs = QUERY_TIMEOUT_MS);

    // parameters: [DevEUI]. (false, DeviceInfoStruct) or (true, nothing).
    TaskResult getDeviceInfo(const QVariantList& parameters,
                             const std::shared_ptr<QueryStop>& stop = nullptr) const;
    // parameters: [gateway EUI], trimmed here. (false, {"lastSeen": value as
    // received}) or (true, an empty map).
    TaskResult getGatewayInfo(const QVariantList& parameters,
                              const std::shared_ptr<QueryStop>& stop = nullptr) const;
    // True when the probe URL answers 200 within the time-out.
    bool checkInternet() const;
    bool checkInternet(const QString& url, int timeoutMs) const;
    static bool isGatewayEuiFormat(const QString& chaine);

    const CheckServiceSettings& settings() const { return settings_; }

private:
    struct Reply {
        bool transported = false;
        QString failure; // transport failure, when not transported
        int status = 0;
        QByteArray body;
        bool tooLarge = false;
    };
    Reply query(const QUrlQuery& query, QueryStop* stop) const;
    // The system's CAs and the settings' extra ones, gathered at the first
    // query (reading the system's store is the costly part of a query).
    const QSslConfiguration& tlsConfiguration() const;

    CheckServiceSettings settings_;
    int queryTimeoutMs_;
    mutable std::once_flag tlsOnce_;
    // Made at the first query too: even an empty QSslConfiguration loads and
    // sets up the TLS library, which the program's start-up need not wait for.
    mutable std::optional<QSslConfiguration> tls_;
};
