#pragma once
// The Settings dialog's logic: what is in effect and where it comes from,
// storing what the user changed (the token in the keyring only), and "Test
// connection" on the values as typed, run off the GUI thread. The token is
// never handed back to the dialog: only whether one is set.

#include "model/settings/ConnectionTest.h"
#include "model/settings/ProgramSettings.h"

#include <QObject>
#include <QString>
#include <QStringList>

// The dialog's fields. An empty token means "keep the one set".
struct SettingsForm {
    QString url;
    QString token;
    QString probeUrl;
    QString caFile;
    QString programsFolder;
};

class SettingsViewModel : public QObject {
    Q_OBJECT
public:
    static const QString TOKEN_SET_TEXT;
    static const QString TOKEN_UNSET_TEXT;
    static const QString TESTING_TEXT;

    explicit SettingsViewModel(QObject* parent = nullptr);

    // The values in effect, without the token.
    SettingsForm current() const;
    // "set in the keyring", "set by OSTRELL_CHECK_TOKEN", or "not set".
    QString tokenState() const;
    // One line per setting that the environment overrides, and one when no
    // keyring answers; empty when nothing is to be said.
    QStringList notes() const;

    // Stores what differs from what is in effect. Returns the refusals, one
    // line each (nothing stored for a refused field); empty when all went in.
    QStringList save(const SettingsForm& form);

    // Runs the probe and one authenticated query with the form's values (the
    // token in effect when none is typed); ends with signal_testEnded.
    void testConnection(const SettingsForm& form);
    bool testing() const { return testing_; }
    // Only tests shorten them.
    void setTestTimeouts(int probeMs, int queryMs) {
        probeTimeoutMs_ = probeMs;
        queryTimeoutMs_ = queryMs;
    }

signals:
    void signal_testEnded(bool ok, const QStringList& lines);
    // The check service settings changed: the checks take them from now on.
    void signal_checkServiceChanged(const CheckServiceSettings& settings);

private:
    ProgramSettings settings_;
    bool testing_ = false;
    int probeTimeoutMs_ = ConnectionTest::PROBE_TIMEOUT_MS;
    int queryTimeoutMs_ = ConnectionTest::QUERY_TIMEOUT_MS;
};
