/*
 * Keeps one program-wide copy of the check service settings and tells what is wrong with a set of
 * them. The values come from ProgramSettings. The first call of current() loads them into the
 * shared object, and reload() overwrites that object in place, so references handed out earlier
 * show the new values. problems() looks only at the object it is called on, so it works as well on
 * settings from load() that are not in effect.
 */
#include "model/checkService/CheckServiceSettings.h"

#include "model/settings/ProgramSettings.h"

#include <QUrl>

const char* const CheckServiceSettings::URL_VARIABLE = "OSTRELL_CHECK_URL";
const char* const CheckServiceSettings::TOKEN_VARIABLE = "OSTRELL_CHECK_TOKEN";
const char* const CheckServiceSettings::PROBE_URL_VARIABLE = "OSTRELL_PROBE_URL";
const char* const CheckServiceSettings::CA_FILE_VARIABLE = "OSTRELL_CHECK_CA_FILE";
const QString CheckServiceSettings::URL_KEY = QStringLiteral("checkService/url");
const QString CheckServiceSettings::TOKEN_KEY = QStringLiteral("checkService/token");
const QString CheckServiceSettings::PROBE_URL_KEY = QStringLiteral("checkService/probeUrl");
const QString CheckServiceSettings::CA_FILE_KEY = QStringLiteral("checkService/caFile");
const QString CheckServiceSettings::SETTINGS_ORGANISATION = QStringLiteral("Keldra");
const QString CheckServiceSettings::SETTINGS_APPLICATION = QStringLiteral("Ostrell");

namespace {

// Names both places where a value can be set, for example "checkService/url in Settings… (or
// OSTRELL_CHECK_URL)".
QString named(const char* variable, const QString& key) {
    return QStringLiteral("%1 in Settings\u2026 (or %2)").arg(key, QLatin1String(variable));
}

CheckServiceSettings& stored() {
    static CheckServiceSettings settings = CheckServiceSettings::load();
    return settings;
}

} // namespace

CheckServiceSettings CheckServiceSettings::load() {
    return ProgramSettings::read().checkService();
}

const CheckServiceSettings& CheckServiceSettings::current() {
    return stored();
}

const CheckServiceSettings& CheckServiceSettings::reload() {
    // When this is the first use, the settings are read twice: once to create the shared object
    // and once for the assignment.
    stored() = load();
    return stored();
}

QStringList CheckServiceSettings::problems(bool needsProbe) const {
    QStringList why;
    const QUrl endpoint(url, QUrl::StrictMode);
    if (url.isEmpty())
        why.append(
            QStringLiteral("The check service URL is not set: set %1.").arg(named(URL_VARIABLE, URL_KEY)));
    else if (!endpoint.isValid() || endpoint.scheme() != QLatin1String("https") || endpoint.host().isEmpty())
        why.append(QStringLiteral("The check service URL is not an HTTPS URL: check %1.")
                       .arg(named(URL_VARIABLE, URL_KEY)));

    bool tokenWellFormed = !token.isEmpty();
    // isLetterOrNumber() also accepts letters of other scripts, hence the limit to codes below
    // 128. "ab12" passes, "ab-12" does not.
    for (const QChar c : token)
        tokenWellFormed = tokenWellFormed && c.unicode() < 128 && c.isLetterOrNumber();
    if (token.isEmpty())
        why.append(QStringLiteral("The check service token is not set: set %1.")
                       .arg(named(TOKEN_VARIABLE, TOKEN_KEY)));
    else if (!tokenWellFormed)
        why.append(QStringLiteral("The check service token is not made of letters and digits only: check %1.")
                       .arg(named(TOKEN_VARIABLE, TOKEN_KEY)));

    if (needsProbe) {
        const QUrl probe(probeUrl, QUrl::StrictMode);
        if (probeUrl.isEmpty())
            why.append(QStringLiteral("The internet probe URL is not set: set %1.")
                           .arg(named(PROBE_URL_VARIABLE, PROBE_URL_KEY)));
        else if (!probe.isValid() || probe.host().isEmpty() ||
                 (probe.scheme() != QLatin1String("http") && probe.scheme() != QLatin1String("https")))
            why.append(QStringLiteral("The internet probe URL is not an HTTP or HTTPS URL: check %1.")
                           .arg(named(PROBE_URL_VARIABLE, PROBE_URL_KEY)));
    }

    // No CA file is a normal setting. Only a file that is named but gave no certificate is
    // reported.
    if (!caFile.isEmpty() && extraCertificates.isEmpty())
        why.append(QStringLiteral("No certificate could be read from the CA file %1: check %2.")
                       .arg(caFile, named(CA_FILE_VARIABLE, CA_FILE_KEY)));
    return why;
}
