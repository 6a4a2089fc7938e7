#pragma once
// "Settings…": the check service's URL, its token (a password field that
// never shows the token back), the internet probe, an extra CA file and the
// firmware programs folder; "Test connection" tries them as typed.

#include "viewModel/settings/SettingsViewModel.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class SettingsDialog : public QDialog {
    Q_OBJECT
public:
    static const QString TITLE;
    static const QString TEST_TEXT;

    explicit SettingsDialog(QWidget* parent = nullptr);
    SettingsViewModel& viewModel() { return *viewModel_; }

    void accept() override;

signals:
    // Saved: the checks take these from now on.
    void checkServiceChanged(const CheckServiceSettings& settings);

private:
    SettingsForm form() const;
    void showTestResult(bool ok, const QStringList& lines);

    SettingsViewModel* viewModel_;
    QLineEdit* url_;
    QLineEdit* token_;
    QLineEdit* probeUrl_;
    QLineEdit* caFile_;
    QLineEdit* programsFolder_;
    QPushButton* test_;
    QLabel* testResult_;
    QLabel* message_;
};
