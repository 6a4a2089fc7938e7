/*
 * Runs the board simulator as a child process and sorts its output lines into a terminal path,
 * received commands and acknowledgements. The constructor returns once the path is known. pump()
 * cuts the output into lines and handleLine() files them, so control() and the log readers call
 * pump() before they look at the lists.
 */
#include "common/SimulatedBoard.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QtTest>
#include <stdexcept>

SimulatedBoard::SimulatedBoard(const QStringList& arguments) {
    process_.setProcessChannelMode(QProcess::SeparateChannels);
    process_.setReadChannel(QProcess::StandardOutput);
    process_.start(QStringLiteral(BOARD_SIMULATOR_PATH), arguments);
    if (!process_.waitForStarted(5000))
        throw std::runtime_error("board-simulator did not start");
    QElapsedTimer timer;
    timer.start();
    // An empty path means the PTY line has not come yet; pump() stores it through handleLine().
    while (path_.isEmpty() && timer.elapsed() < 5000)
        pump(100);
    if (path_.isEmpty())
        throw std::runtime_error("board-simulator gave no terminal path");
}

SimulatedBoard::~SimulatedBoard() {
    if (process_.state() != QProcess::NotRunning) {
        process_.write("quit\n");
        process_.closeWriteChannel();
        // Two requests to stop, the quit line and the end of input, come before the kill, which is
        // used after 2 s.
        if (!process_.waitForFinished(2000)) {
            process_.kill();
            process_.waitForFinished(1000);
        }
    }
}

QString SimulatedBoard::virtualPortEntry(const QString& usbIdentity) const {
    return path_ + QLatin1Char('=') + usbIdentity;
}

void SimulatedBoard::pump(int timeoutMs) {
    // Waits when nothing is buffered; otherwise the wait would be for further data while a line is
    // ready.
    if (process_.bytesAvailable() == 0)
        process_.waitForReadyRead(timeoutMs);
    pending_ += process_.readAllStandardOutput();
    int nl;
    while ((nl = pending_.indexOf('\n')) >= 0) {
        const QString line = QString::fromUtf8(pending_.left(nl));
        pending_.remove(0, nl + 1);
        handleLine(line);
    }
}

void SimulatedBoard::handleLine(const QString& line) {
    if (line.startsWith(QLatin1String("PTY "))) {
        path_ = line.mid(4);
    } else if (line.startsWith(QLatin1String("RX "))) {
        // The search starts at index 3, behind "RX ". For "RX 115200 read debug 89CF\n", with the
        // line end escaped, sp is 9, the rate 115200 and the raw text everything after that blank.
        const int sp = line.indexOf(QLatin1Char(' '), 3);
        bauds_.append(line.mid(3, sp - 3).toInt());
        const QString raw = line.mid(sp + 1);
        raw_.append(raw);
        // Drop the escaped line end and the " CRC" tail.
        QString command = raw;
        // The simulator writes the line end as two characters, a backslash and an n, so two are
        // cut.
        if (command.endsWith(QLatin1String("\\n")))
            command.chop(2);
        // Matches a blank and exactly four upper-case hex digits at the end: "read debug 89CF"
        // becomes "read debug", and a line without such a tail is kept whole.
        static const QRegularExpression crcTail(QStringLiteral(" [0-9A-F]{4}$"));
        command.remove(crcTail);
        commands_.append(command);
    } else if (line.startsWith(QLatin1String("EARLY "))) {
        early_.append(line.mid(6));
    } else if (line == QLatin1String("OK")) {
        ++acks_;
    } else if (line.startsWith(QLatin1String("ERR "))) {
        qWarning("board-simulator: %s", qPrintable(line));
        // A refused line counts as answered, or control() would wait its full 5 s.
        ++acks_;
    }
}

void SimulatedBoard::control(const QString& line) {
    // Waits for the count to pass its present value, while pump() goes on filing received lines
    // that come in between.
    const int wanted = acks_ + 1;
    process_.write(line.toUtf8() + '\n');
    process_.waitForBytesWritten(2000);
    QElapsedTimer timer;
    timer.start();
    while (acks_ < wanted && timer.elapsed() < 5000)
        pump(50);
    if (acks_ < wanted)
        qWarning("board-simulator did not acknowledge: %s", qPrintable(line));
}

QStringList SimulatedBoard::receivedRaw() {
    pump(0);
    return raw_;
}

QStringList SimulatedBoard::receivedCommands() {
    pump(0);
    return commands_;
}

QList<int> SimulatedBoard::receivedBauds() {
    pump(0);
    return bauds_;
}

QStringList SimulatedBoard::earlyCommands() {
    pump(0);
    return early_;
}

bool SimulatedBoard::waitForReceived(int count, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    // Counts lines since the last clearReceived(), so lines that are already there end the wait at
    // once. On timeout the result is false.
    pump(0);
    while (commands_.size() < count && timer.elapsed() < timeoutMs)
        pump(50);
    return commands_.size() >= count;
}

void SimulatedBoard::clearReceived() {
    // Takes in lines that have already arrived, so they are cleared as well and not counted for
    // the next step of a test.
    pump(0);
    raw_.clear();
    commands_.clear();
    bauds_.clear();
    early_.clear();
}
