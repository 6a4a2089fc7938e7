/*
 * Works on a snapshot of the program settings taken at construction and again after every save.
 * The dialog gets a form built from that snapshot and hands an edited one back, either to be
 * stored field by field or to be tried out without storing. Saving announces the reloaded check
 * service settings, while a test runs on a pool thread and reports back through the event loop.
 */
#include "viewModel/settings/SettingsViewModel.h"

#include "model/support/SupportLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QMetaObject>
#include <QPointer>
#include <QSslCertificate>
#include <QThreadPool>

const QString SettingsViewModel::TOKEN_SET_TEXT =
    QStringLiteral("A token is set; type a new one to replace it");
const QString SettingsViewModel::TOKEN_UNSET_TEXT = QStringLiteral("No token is set");
const QString SettingsViewModel::TESTING_TEXT = QStringLiteral("Testing the connection\u2026");

SettingsViewModel::SettingsViewModel(QObject* parent) : QObject(parent), settings_(ProgramSettings::read()) {}

// The token field is left empty on purpose, and save() reads an empty one as unchanged.
SettingsForm SettingsViewModel::current() const {
    return {settings_.url.value, QString(), settings_.probeUrl.value, settings_.caFile.value,
            QDir::toNativeSeparators(settings_.programsFolder.value)};
}

QString SettingsViewModel::tokenState() const {
    return settings_.token.value.isEmpty() ? TOKEN_UNSET_TEXT : TOKEN_SET_TEXT;
}

// The programs folder is not among the fields looked at, so an override of it gets no line here.
QStringList SettingsViewModel::notes() const {
    QStringList lines;
    const QList<QPair<QString, SettingValue>> fields{
        {CheckServiceSettings::URL_KEY, settings_.url},
        {CheckServiceSettings::TOKEN_KEY, settings_.token},
        {CheckServiceSettings::PROBE_URL_KEY, settings_.probeUrl},
        {CheckServiceSettings::CA_FILE_KEY, settings_.caFile}};
    for (const auto& f : fields)
        if (f.second.source == SettingSource::Environment)
            lines.append(QStringLiteral("%1 is set in the environment and wins over %2 stored here.")
                             .arg(ProgramSettings::variableOf(f.first), f.first));
    if (!settings_.keyringProblem.isEmpty())
        lines.append(QStringLiteral("No keyring answers (%1): a token cannot be stored; set %2 instead.")
                         .arg(settings_.keyringProblem, QLatin1String(CheckServiceSettings::TOKEN_VARIABLE)));
    return lines;
}

// Compares with what current() shows, so an untouched field holding an environment value is not
// copied into the store. A refused field does not stop the ones after it.
QStringList SettingsViewModel::save(const SettingsForm& form) {
    const SettingsForm was = current();
    const QList<QPair<QString, QPair<QString, QString>>> fields{
        {CheckServiceSettings::URL_KEY, {form.url, was.url}},
        {CheckServiceSettings::PROBE_URL_KEY, {form.probeUrl, was.probeUrl}},
        {CheckServiceSettings::CA_FILE_KEY, {form.caFile, was.caFile}},
        {ProgramSettings::PROGRAMS_FOLDER_KEY, {form.programsFolder, was.programsFolder}},
        {CheckServiceSettings::TOKEN_KEY, {form.token, QString()}}};
    QStringList refusals;
    for (const auto& f : fields) {
        const QString value = f.second.first.trimmed();
        // The token is compared with an empty text: left empty it is skipped, and anything typed
        // is stored even if it equals the present one.
        if (value == f.second.second.trimmed())
            continue;
        // Emptied: back to the default (the token field empty means unchanged).
        const QString refused = ProgramSettings::store(f.first, value);
        if (!refused.isEmpty())
            refusals.append(refused);
    }
    if (!form.token.trimmed().isEmpty() && refusals.isEmpty())
        SupportLog::addSecret(form.token.trimmed());
    // Read again instead of patched, since a stored value may still be overridden by the
    // environment.
    settings_ = ProgramSettings::read();
    // The token in effect can differ from the one just typed, so it is registered as well.
    SupportLog::addSecret(settings_.token.value);
    // Emitted on every save, also when nothing differed or some fields were refused.
    emit signal_checkServiceChanged(CheckServiceSettings::reload());
    return refusals;
}

// One test at a time: a call during a running test is ignored and brings no signal of its own.
void SettingsViewModel::testConnection(const SettingsForm& form) {
    if (testing_)
        return;
    testing_ = true;
    CheckServiceSettings s;
    s.url = form.url.trimmed();
    s.probeUrl = form.probeUrl.trimmed();
    s.caFile = form.caFile.trimmed();
    s.token = form.token.trimmed().isEmpty() ? settings_.token.value : form.token.trimmed();
    if (!s.caFile.isEmpty())
        s.extraCertificates = QSslCertificate::fromPath(s.caFile, QSsl::Pem);
    // Copied so that the pool thread works on its own values and never reads this object's
    // members.
    const int probeMs = probeTimeoutMs_;
    const int queryMs = queryTimeoutMs_;
    // The answer goes through the application object: this one may be gone.
    const QPointer<SettingsViewModel> self(this);
    QThreadPool::globalInstance()->start([s, probeMs, queryMs, self] {
        const ConnectionTest::Result result = ConnectionTest::run(s, probeMs, queryMs);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [result, self] {
                // Checked in the queued call, on the application object's thread, and not on the
                // pool thread.
                if (!self)
                    return;
                // Cleared before the signal, so a handler can start the next test straight away.
                self->testing_ = false;
                emit self->signal_testEnded(result.ok(), result.lines());
            },
            Qt::QueuedConnection);
    });
}
