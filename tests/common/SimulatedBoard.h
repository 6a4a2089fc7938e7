#pragma once
// Runs tools/board-simulator as a child process for a test: a board on a
// pseudo-terminal, steered through its standard input, reporting every line
// it receives on its standard output.

#include <QProcess>
#include <QString>
#include <QStringList>

class SimulatedBoard {
public:
    // Extra arguments, e.g. {"--kind", "CARVET", "--pcb", "4.2"}.
    explicit SimulatedBoard(const QStringList& arguments = {});
    ~SimulatedBoard();
    SimulatedBoard(const SimulatedBoard&) = delete;
    SimulatedBoard& operator=(const SimulatedBoard&) = delete;

    // Path of the pseudo-terminal (or of the --link given), to open as a port.
    QString path() const { return path_; }
    // "path=VID:PID" for OSTRELL_VIRTUAL_PORTS.
    QString virtualPortEntry(const QString& usbIdentity) const;

    // Sends one control line and waits for the simulator's acknowledgement.
    void control(const QString& line);

    // Every line received so far, as the simulator saw it: the raw bytes with
    // C escapes (read debug 89CF\n).
    QStringList receivedRaw();
    // The command texts received so far, without CRC and line end.
    QStringList receivedCommands();
    // Baud rate of the port at each received line.
    QList<int> receivedBauds();
    // The lines that came less than 0.1 s after the end of the previous
    // reply, a real board needs that pause ("EARLY" reports: ms and line).
    QStringList earlyCommands();
    // Waits until at least `count` lines were received.
    bool waitForReceived(int count, int timeoutMs = 5000);
    void clearReceived();

private:
    void pump(int timeoutMs);
    void handleLine(const QString& line);

    QProcess process_;
    QString path_;
    QStringList raw_;
    QStringList commands_;
    QList<int> bauds_;
    QStringList early_;
    int acks_ = 0;
    QByteArray pending_;
};
