#pragma once
// A board in memory behind the link's port, for tests and fuzzing. It
// answers each command with a script of byte chunks played on a clock of
// its own, so a test runs in milliseconds a board that splits its replies,
// pauses, floods, keeps streaming after a new command, hangs up or answers
// garbage, with no pseudo-terminal and no process.
//
// The clock moves only while the link waits for bytes: a wait jumps to the
// next chunk due, or runs out at once when nothing is due within it. While
// the board is held the clock stands still and waits take real time, so a
// test decides when the board speaks again (a cancel, a shutdown).
//
//     ScriptedBoard board;
//     board.answer("read debug", {{"PCB revision = 3.7\n"}, {"errorCode: 0\n", 30}});
//     SerialCom serial(board.ports());
//     serial.openPort("board", BAUD_RATE);

#include "model/link/LinkPort.h"

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <memory>

class ScriptedBoard {
public:
    struct Chunk {
        QByteArray bytes;
        qint64 afterMs = 0; // after the previous chunk (or the command)
        qint64 repeat = 1;  // times sent, afterMs apart; ENDLESS never stops
        bool hangUp = false;
    };
    using Reply = QList<Chunk>;
    static constexpr qint64 ENDLESS = -1;
    // The port fails here, as when the board is unplugged.
    static Chunk hangUp(qint64 afterMs = 0) { return Chunk{QByteArray(), afterMs, 1, true}; }

    ScriptedBoard();
    ~ScriptedBoard();
    ScriptedBoard(const ScriptedBoard&) = delete;
    ScriptedBoard& operator=(const ScriptedBoard&) = delete;

    // Ports on this board, for SerialCom; any non-empty name opens.
    LinkPortFactory ports();

    // Every later `command` (the text before the CRC) is answered with
    // `reply`; an unknown command gets silence.
    void answer(const QByteArray& command, Reply reply);
    // The next `command` only is answered with `reply`, then the standing
    // answer again.
    void answerOnce(const QByteArray& command, Reply reply);
    // A board that finishes a reply whatever command comes meanwhile (the
    // default stops it).
    void setKeepsStreaming(bool keepsStreaming);
    // Bytes the board sends unasked, waiting on the line already.
    void sendUnasked(const QByteArray& bytes);
    void hold();
    void release();
    // An absent board: opening fails.
    void setPresent(bool present);

    // Commands received, without CRC; the lines as framed on the wire; the
    // port's rate when each arrived.
    QStringList commands() const;
    QList<QByteArray> lines() const;
    QList<int> rates() const;
    void clearReceived();

    struct State;

private:
    std::shared_ptr<State> state_;
};
