/*
 * Builds the settings form, fills it from SettingsViewModel and hands the typed values back for a
 * test or a save. Both go through form(), so a test uses what is on screen, saved or not. The
 * test's outcome arrives later through signal_testEnded, while save answers at once with a list of
 * refusals that decides whether the dialog closes. The token is the exception among the fields: it
 * is never filled in from the settings, and its state appears only as placeholder text.
 */
#include "view/shell/SettingsDialog.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <functional>

const QString SettingsDialog::TITLE = QStringLiteral("Settings");
const QString SettingsDialog::TEST_TEXT = QStringLiteral("Test connection");

namespace {

QLabel* plainLabel(QWidget* parent, const QString& name) {
    auto* label = new QLabel(parent);
    // Texts from outside (URLs, error strings) are never read as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setObjectName(name);
    return label;
}

QLineEdit* field(QWidget* parent, const QString& name, const QString& text) {
    auto* edit = new QLineEdit(text, parent);
    edit->setObjectName(name);
    edit->setMinimumWidth(380);
    return edit;
}

// The field with a "Browse…" button after it.
QWidget* withChooser(QLineEdit* edit, const std::function<QString(const QString&)>& choose) {
    // The row takes the field's present parent, so this must come before the field itself is moved
    // into the row.
    auto* row = new QWidget(edit->parentWidget());
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    edit->setParent(row);
    layout->addWidget(edit, 1);
    auto* browse = new QPushButton(QStringLiteral("Browse\u2026"), row);
    // Derived from the field's name, for example "lineEdit_caFile_browse".
    browse->setObjectName(edit->objectName() + QStringLiteral("_browse"));
    layout->addWidget(browse);
    // `choose` is captured by copy because the reference ends with this call, while the button may
    // be clicked much later. With `edit` as context, the connection goes when the field does.
    QObject::connect(browse, &QPushButton::clicked, edit, [edit, choose] {
        const QString chosen = choose(edit->text());
        // A cancelled chooser returns an empty string and the field keeps its text.
        if (!chosen.isEmpty())
            edit->setText(QDir::toNativeSeparators(chosen));
    });
    return row;
}

} // namespace

SettingsDialog::SettingsDialog(QWidget* parent) : QDialog(parent), viewModel_(new SettingsViewModel(this)) {
    setWindowTitle(TITLE);
    setObjectName(QStringLiteral("settingsDialog"));
    const SettingsForm now = viewModel_->current();

    url_ = field(this, QStringLiteral("lineEdit_checkUrl"), now.url);
    url_->setPlaceholderText(QStringLiteral("https://\u2026/prod/iot/checkRoad"));
    // Starts empty on purpose: the typed text is masked, and the placeholder tells the state of
    // the token.
    token_ = field(this, QStringLiteral("lineEdit_checkToken"), QString());
    token_->setEchoMode(QLineEdit::Password);
    token_->setPlaceholderText(viewModel_->tokenState());
    probeUrl_ = field(this, QStringLiteral("lineEdit_probeUrl"), now.probeUrl);
    caFile_ = field(this, QStringLiteral("lineEdit_caFile"), now.caFile);
    programsFolder_ = field(this, QStringLiteral("lineEdit_programsFolder"), now.programsFolder);

    auto* fields = new QFormLayout;
    fields->addRow(QStringLiteral("Check service URL"), url_);
    fields->addRow(QStringLiteral("Token"), token_);
    fields->addRow(QStringLiteral("Internet probe URL"), probeUrl_);
    fields->addRow(QStringLiteral("Extra CA file"), withChooser(caFile_, [this](const QString& at) {
                       return QFileDialog::getOpenFileName(
                           this, QStringLiteral("Extra CA file"), at,
                           QStringLiteral("PEM certificates (*.pem *.crt);;All files (*)"));
                   }));
    fields->addRow(
        QStringLiteral("Firmware programs folder"), withChooser(programsFolder_, [this](const QString& at) {
            return QFileDialog::getExistingDirectory(this, QStringLiteral("Firmware programs folder"), at);
        }));

    QLabel* notes = plainLabel(this, QStringLiteral("label_settingsNotes"));
    notes->setText(viewModel_->notes().join(QLatin1Char('\n')));
    // A hidden label takes no room in the layout, so without notes there is no gap above the test
    // button.
    notes->setVisible(!notes->text().isEmpty());

    test_ = new QPushButton(TEST_TEXT, this);
    test_->setObjectName(QStringLiteral("pushButton_testConnection"));
    testResult_ = plainLabel(this, QStringLiteral("label_testResult"));
    message_ = plainLabel(this, QStringLiteral("label_settingsMessage"));
    message_->setStyleSheet(QStringLiteral("color: #b00020"));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &SettingsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &SettingsDialog::reject);
    connect(test_, &QPushButton::clicked, this, [this] {
        // Disabled until showTestResult runs, so tests cannot overlap. This and the progress text
        // come before testConnection, so a result that arrives during the call is not overwritten.
        test_->setEnabled(false);
        testResult_->setText(SettingsViewModel::TESTING_TEXT);
        viewModel_->testConnection(form());
    });
    connect(viewModel_, &SettingsViewModel::signal_testEnded, this, &SettingsDialog::showTestResult);
    // Signal to signal: the dialog passes the change on, so listeners need not know its view
    // model.
    connect(viewModel_, &SettingsViewModel::signal_checkServiceChanged, this,
            &SettingsDialog::checkServiceChanged);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(notes);
    auto* testRow = new QHBoxLayout;
    testRow->addWidget(test_);
    testRow->addStretch(1);
    layout->addLayout(testRow);
    layout->addWidget(testResult_);
    layout->addWidget(message_);
    layout->addWidget(buttons);
}

SettingsForm SettingsDialog::form() const {
    // The values are matched to SettingsForm by position and all are strings, so a swapped pair
    // would still compile. Keep the order of the struct's members.
    return {url_->text(), token_->text(), probeUrl_->text(), caFile_->text(), programsFolder_->text()};
}

void SettingsDialog::showTestResult(bool ok, const QStringList& lines) {
    test_->setEnabled(true);
    testResult_->setText(
        (ok ? QStringLiteral("The connection works.\n") : QStringLiteral("The connection fails.\n")) +
        lines.join(QLatin1Char('\n')));
}

void SettingsDialog::accept() {
    // Reads the form, token included, before the field is cleared below.
    const QStringList refusals = viewModel_->save(form());
    // The typed token is not kept in the field, whatever happened to it.
    token_->clear();
    // Asked for again because the save may have changed the state.
    token_->setPlaceholderText(viewModel_->tokenState());
    // Any refusal keeps the dialog open with the reasons, one per line. The token must then be
    // typed again, while the other fields keep their texts.
    if (!refusals.isEmpty()) {
        message_->setText(refusals.join(QLatin1Char('\n')));
        return;
    }
    // The base class closes the dialog with the Accepted result; calling the unqualified accept()
    // here would recurse.
    QDialog::accept();
}
