#pragma once
// Where the connectivity checks find the check service: its endpoint, its
// access token, the internet probe and any extra trusted CA certificates.
// Each comes from an environment variable, or else from the keyring (the
// token) or the settings store; read at the first use and again when the
// user changes them.

#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QStringList>

struct CheckServiceSettings {
    // Environment variables; each overrides the settings-store key below it.
    static const char* const URL_VARIABLE;
    static const char* const TOKEN_VARIABLE;
    static const char* const PROBE_URL_VARIABLE;
    static const char* const CA_FILE_VARIABLE;
    static const QString URL_KEY;
    static const QString TOKEN_KEY;
    static const QString PROBE_URL_KEY;
    static const QString CA_FILE_KEY;
    // The settings store: organisation and application.
    static const QString SETTINGS_ORGANISATION;
    static const QString SETTINGS_APPLICATION;

    QString url;
    QString token;
    QString probeUrl;
    QString caFile;
    // Read from caFile; trusted on top of the system's.
    QList<QSslCertificate> extraCertificates;

    // Reads the environment, the keyring and the settings store now.
    static CheckServiceSettings load();
    // The settings in effect, read at the first call. GUI thread only.
    static const CheckServiceSettings& current();
    // Reads them again (after the user changed them) and returns them.
    static const CheckServiceSettings& reload();

    // Why a check cannot start with these settings, one sentence per
    // setting at fault (never showing the token); empty when it can. The
    // device check also needs the probe.
    QStringList problems(bool needsProbe) const;
};
