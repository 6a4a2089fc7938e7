#pragma once
// The desktop's keyring (Secret Service on Linux, Credential Manager on
// Windows) through QtKeychain. Each call waits for its answer in a local
// event loop, so it needs a QCoreApplication and runs on the thread that
// owns it. Nothing is ever written to a plain file when no keyring answers.

#include <QString>

namespace Keyring {

// The service name entries are filed under.
extern const QString SERVICE;
// No answer within this bound counts as no keyring.
constexpr int ANSWER_BOUND_MS = 30000;

enum class Status { Ok, NotFound, Unavailable };

struct Answer {
    Status status = Status::Unavailable;
    QString value;   // read: the entry's text
    QString problem; // Unavailable: why, as the keyring said it
};

Answer read(const QString& key);
Answer write(const QString& key, const QString& value);
// Removing an entry that is not there is Ok.
Answer remove(const QString& key);

} // namespace Keyring
