/*
 * Starts a simulator process with freshly made certificates and turns its standard output into
 * port numbers, request logs and a count of acknowledgements. The constructor makes the
 * certificates, starts the process and pumps its output until both ports are known; URLs, settings
 * and environments are then built from those ports. Parsing happens in pump() alone, so control()
 * and the log readers call it before they look at the shared state.
 */
#include "common/CheckService.h"

#include <QElapsedTimer>
#include <QSslCertificate>
#include <QtTest>
#include <stdexcept>

const QString CheckService::TOKEN = QStringLiteral("Tk7fQ2mZ9pL4xW8rV1nB6cY3hJ5sD0gE2aK9uM4q");

CheckService::CheckService() {
    if (!dir_.isValid())
        throw std::runtime_error("no temporary folder");
    QProcess make;
    make.start(QStringLiteral("bash"), {QStringLiteral(CHECK_SERVICE_CERTIFICATES_SCRIPT), dir_.path()});
    // waitForFinished() also returns false when bash could not be started, so that case ends in
    // the same exception.
    if (!make.waitForFinished(60000) || make.exitCode() != 0)
        throw std::runtime_error("the test certificates could not be made: " +
                                 make.readAllStandardError().toStdString());

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("OSTRELL_CHECK_TOKEN"), TOKEN);
    process_.setProcessEnvironment(env);
    process_.setReadChannel(QProcess::StandardOutput);
    process_.start(QStringLiteral(CHECK_SERVICE_SIMULATOR_PATH),
                   {QStringLiteral("--cert"), dir_.filePath(QStringLiteral("server.pem")),
                    QStringLiteral("--key"), dir_.filePath(QStringLiteral("server.key"))});
    if (!process_.waitForStarted(5000))
        throw std::runtime_error("check-service-simulator did not start");
    QElapsedTimer timer;
    timer.start();
    // Port 0 stands for "not reported yet". Watching the process state makes a simulator that
    // exits early fail at once instead of after the full 10 s.
    while ((port_ == 0 || probePort_ == 0) && timer.elapsed() < 10000 &&
           process_.state() == QProcess::Running)
        pump(100);
    // An exception here skips the destructor below, but the members are still destroyed, and
    // QProcess kills its child when it goes.
    if (port_ == 0 || probePort_ == 0)
        throw std::runtime_error("check-service-simulator is not listening: " +
                                 process_.readAllStandardError().toStdString());
}

// The closed input is the request to stop; a process that ignores it for 2 s is killed. The
// certificate folder is declared before the process, so it is removed after it.
CheckService::~CheckService() {
    if (process_.state() != QProcess::NotRunning) {
        process_.closeWriteChannel();
        if (!process_.waitForFinished(2000)) {
            process_.kill();
            process_.waitForFinished(1000);
        }
    }
}

QString CheckService::url() const {
    return QStringLiteral("https://127.0.0.1:%1/prod/iot/checkRoad").arg(port_);
}

QString CheckService::probeUrl() const {
    return QStringLiteral("http://127.0.0.1:%1/generate_200").arg(probePort_);
}

CheckServiceSettings CheckService::settings(const QString& token) const {
    CheckServiceSettings s;
    s.url = url();
    s.token = token;
    s.probeUrl = probeUrl();
    s.caFile = caFile();
    s.extraCertificates = QSslCertificate::fromPath(caFile());
    return s;
}

// Changes the environment of the test process itself, and the values stay set after this object is
// gone. environment() returns a changed copy instead.
void CheckService::exportEnvironment(const QString& token) const {
    qputenv(CheckServiceSettings::URL_VARIABLE, url().toUtf8());
    qputenv(CheckServiceSettings::TOKEN_VARIABLE, token.toUtf8());
    qputenv(CheckServiceSettings::PROBE_URL_VARIABLE, probeUrl().toUtf8());
    qputenv(CheckServiceSettings::CA_FILE_VARIABLE, caFile().toUtf8());
}

QProcessEnvironment CheckService::environment(const QString& token) const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(CheckServiceSettings::URL_VARIABLE), url());
    env.insert(QString::fromLatin1(CheckServiceSettings::TOKEN_VARIABLE), token);
    env.insert(QString::fromLatin1(CheckServiceSettings::PROBE_URL_VARIABLE), probeUrl());
    env.insert(QString::fromLatin1(CheckServiceSettings::CA_FILE_VARIABLE), caFile());
    return env;
}

void CheckService::pump(int timeoutMs) {
    // waitForReadyRead() waits for new data, so bytes already buffered must skip it or the call
    // could block with a line at hand.
    if (process_.bytesAvailable() == 0)
        process_.waitForReadyRead(timeoutMs);
    pending_ += process_.readAllStandardOutput();
    int nl;
    // A read may end in the middle of a line; the rest stays in pending_ until its newline comes.
    // "HTTPS 84" followed by "43\n" gives port 8443.
    while ((nl = pending_.indexOf('\n')) >= 0) {
        const QString line = QString::fromUtf8(pending_.left(nl));
        pending_.remove(0, nl + 1);
        output_ += line + QLatin1Char('\n');
        if (line.startsWith(QLatin1String("HTTPS ")))
            port_ = line.mid(6).toInt();
        else if (line.startsWith(QLatin1String("PROBE-PORT ")))
            probePort_ = line.mid(11).toInt();
        else if (line.startsWith(QLatin1String("REQUEST ")))
            requests_.append(line.mid(8));
        else if (line.startsWith(QLatin1String("PROBE ")))
            probes_.append(line.mid(6));
        else if (line == QLatin1String("OK") || line.startsWith(QLatin1String("ERR ")))
            ++acks_;
        // An ERR line was counted as an acknowledgement above, so control() returns without
        // waiting out its 5 s; the warning tells the two answers apart.
        if (line.startsWith(QLatin1String("ERR ")))
            qWarning("check-service-simulator: %s", qPrintable(line));
    }
}

void CheckService::control(const QString& line) {
    // The target is taken before the line is written: after 3 acknowledgements the loop waits for
    // the fourth. A timeout gives a warning and does not stop the test.
    const int wanted = acks_ + 1;
    process_.write(line.toUtf8() + '\n');
    process_.waitForBytesWritten(2000);
    QElapsedTimer timer;
    timer.start();
    while (acks_ < wanted && timer.elapsed() < 5000)
        pump(50);
    if (acks_ < wanted)
        qWarning("check-service-simulator did not acknowledge: %s", qPrintable(line));
}

QStringList CheckService::requests() {
    pump(0);
    return requests_;
}

QStringList CheckService::probes() {
    pump(0);
    return probes_;
}

void CheckService::clearLog() {
    // Pumping first takes in lines that have already arrived, so they are dropped too and do not
    // turn up in the next requests(). output_ is left alone.
    pump(0);
    requests_.clear();
    probes_.clear();
}

QString CheckService::allOutput() {
    pump(0);
    return output_ + QString::fromUtf8(process_.readAllStandardError());
}
