#include "model/settings/Keyring.h"

#include <QEventLoop>
#include <QTimer>
#include <functional>
#include <memory>
#include <qt5keychain/keychain.h>

namespace Keyring {

const QString SERVICE = QStringLiteral("Ostrell");

namespace {

// Starts the job and waits for it. The job deletes itself once finished,
// also when the bound passed first.
Answer run(QKeychain::Job* job, const std::function<void(Answer&)>& onSuccess = {}) {
    job->setInsecureFallback(false);
#if defined(Q_OS_LINUX)
    // No session bus: no Secret Service. Asking anyway would have D-Bus
    // start a bus of its own on the X display, left running after us.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
        job->deleteLater();
        return {Status::Unavailable, QString(), QStringLiteral("no desktop session bus")};
    }
#endif
    Answer answer;
    answer.problem = QStringLiteral("the keyring did not answer within %1 s").arg(ANSWER_BOUND_MS / 1000);
    QEventLoop loop;
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&](QKeychain::Job* done) {
        switch (done->error()) {
        case QKeychain::NoError:
            answer.status = Status::Ok;
            answer.problem.clear();
            if (onSuccess)
                onSuccess(answer);
            break;
        case QKeychain::EntryNotFound:
            answer.status = Status::NotFound;
            answer.problem.clear();
            break;
        default:
            answer.status = Status::Unavailable;
            answer.problem = done->errorString().isEmpty() ? QStringLiteral("no keyring service answers")
                                                           : done->errorString();
            break;
        }
        loop.quit();
    });
    QTimer::singleShot(ANSWER_BOUND_MS, &loop, &QEventLoop::quit);
    job->start();
    loop.exec();
    return answer;
}

} // namespace

Answer read(const QString& key) {
    auto* job = new QKeychain::ReadPasswordJob(SERVICE);
    job->setKey(key);
    return run(job, [job](Answer& a) { a.value = job->textData(); });
}

Answer write(const QString& key, const QString& value) {
    auto* job = new QKeychain::WritePasswordJob(SERVICE);
    job->setKey(key);
    job->setTextData(value);
    return run(job);
}

Answer remove(const QString& key) {
    auto* job = new QKeychain::DeletePasswordJob(SERVICE);
    job->setKey(key);
    Answer answer = run(job);
    if (answer.status == Status::NotFound)
        answer.status = Status::Ok;
    return answer;
}

} // namespace Keyring
