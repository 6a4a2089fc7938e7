/*
 * Plays scripted replies into an in-memory port. ScriptedBoard and the ports it hands out share
 * one State: the test side fills in answers and reads back what was received, the port side writes
 * commands and reads bytes. A complete written line goes to receive(), which queues the reply with
 * due times, and waitForReadyRead() has deliver() move the next due chunk into the input. State's
 * own methods take no lock, so callers must hold its mutex.
 */
#include "common/ScriptedBoard.h"

#include <QHash>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

struct ScriptedBoard::State {
    struct Due {
        // A point on clockMs, whereas the chunk's afterMs is a distance from the chunk before it.
        qint64 atMs;
        Chunk chunk;
    };

    std::mutex mutex;
    std::condition_variable woken;
    qint64 clockMs = 0;
    QHash<QByteArray, Reply> answers;
    QHash<QByteArray, QList<Reply>> onceAnswers;
    bool keepsStreaming = false;
    bool held = false;
    bool present = true;
    // The line of the open port: what arrived, what is due.
    bool lineOpen = false;
    int rate = 0;
    QByteArray input;
    // Kept in order of atMs, because deliver() looks at the front alone.
    std::deque<Due> due;
    // Set by a hang-up and cleared by resetLine(), that is, when a port is opened or closed.
    bool gone = false;
    QByteArray partialLine;
    QStringList commands;
    QList<QByteArray> lines;
    QList<int> rates;

    // Clears what belongs to one connection. The clock, the answers and the record of received
    // lines carry over to the next one.
    void resetLine() {
        input.clear();
        due.clear();
        gone = false;
        partialLine.clear();
    }

    void receive(const QByteArray& line) {
        lines.append(line);
        rates.append(rate);
        // "text CRC": the command is what comes before the last space.
        const int space = line.lastIndexOf(' ');
        const QByteArray command = space >= 0 ? line.left(space) : line;
        commands.append(QString::fromUtf8(command));
        // Drops what is still queued of an earlier reply; bytes already in the input can still be
        // read.
        if (!keepsStreaming)
            due.clear();
        Reply reply = answers.value(command);
        auto once = onceAnswers.find(command);
        // One-time answers come before the standing one, oldest first. The emptied list stays in
        // the hash, hence the second check.
        if (once != onceAnswers.end() && !once->isEmpty()) {
            reply = once->takeFirst();
        }
        // A reply starts behind whatever is still queued. At clock 100 with the last chunk due at
        // 250, chunks with afterMs 0 and 30 are due at 250 and 280; with an empty queue they are
        // due at 100 and 130.
        qint64 at = due.empty() ? clockMs : std::max(clockMs, due.back().atMs);
        for (const Chunk& chunk : reply) {
            at += chunk.afterMs;
            due.push_back({at, chunk});
        }
    }

    // The next chunk reaches the line if it is due within waitMs.
    bool deliver(qint64 waitMs) {
        // At clock 100 with the front due at 250, a wait of 50 ends at 150 with nothing, while a
        // wait of 150 just reaches the chunk.
        if (due.empty() || due.front().atMs > clockMs + waitMs) {
            clockMs += waitMs;
            return false;
        }
        Due next = due.front();
        due.pop_front();
        clockMs = std::max(clockMs, next.atMs);
        // A hang-up puts no bytes on the line; waitForReadyRead() sees the flag and reports the
        // port failure.
        if (next.chunk.hangUp) {
            gone = true;
            return false;
        }
        input += next.chunk.bytes;
        if (next.chunk.repeat == ENDLESS || next.chunk.repeat > 1) {
            Due again = next;
            // At least 1 ms passes between repeats, so an ENDLESS chunk with afterMs 0 still moves
            // the clock and a caller's time limit can run out.
            again.atMs = clockMs + std::max<qint64>(next.chunk.afterMs, 1);
            // The count includes the sending just done: repeat 3 goes back as 2, then as 1, and is
            // not queued after that.
            if (again.chunk.repeat != ENDLESS)
                --again.chunk.repeat;
            // Chunks behind it keep their distance.
            due.push_front(again);
            // Raises just the times that lie before the repeat, which keeps the queue in order:
            // with the repeat at 20, a chunk due at 15 moves to 20 and one due at 40 stays.
            for (size_t i = 1; i < due.size(); ++i)
                due[i].atMs = std::max(due[i].atMs, again.atMs);
        }
        return true;
    }
};

namespace {
class ScriptedPort : public LinkPort {
public:
    explicit ScriptedPort(std::shared_ptr<ScriptedBoard::State> state) : s_(std::move(state)) {}
    ~ScriptedPort() override { close(); }

    bool open(const QString& name, int baudRate) override {
        std::lock_guard<std::mutex> lock(s_->mutex);
        if (!s_->present) {
            error_ = QStringLiteral("No such file or directory");
            return false;
        }
        name_ = name;
        open_ = true;
        s_->lineOpen = true;
        s_->rate = baudRate;
        s_->resetLine();
        return true;
    }
    void close() override {
        std::lock_guard<std::mutex> lock(s_->mutex);
        // The destructor calls close() too, and a port that is not open must not reset the line
        // that another port on this board may be using.
        if (!open_)
            return;
        open_ = false;
        s_->lineOpen = false;
        s_->resetLine();
    }
    bool isOpen() const override { return open_; }
    QString name() const override { return name_; }
    int baudRate() const override {
        std::lock_guard<std::mutex> lock(s_->mutex);
        return s_->rate;
    }
    bool setBaudRate(int rate) override {
        std::lock_guard<std::mutex> lock(s_->mutex);
        if (!open_)
            return false;
        s_->rate = rate;
        return true;
    }
    bool write(const QByteArray& bytes, int) override {
        std::lock_guard<std::mutex> lock(s_->mutex);
        if (!open_ || s_->gone) {
            failed_ = true;
            error_ = QStringLiteral("Input/output error");
            return false;
        }
        // A command may come in several writes, or several commands in one; receive() runs once
        // per newline, without the newline.
        s_->partialLine += bytes;
        int end;
        while ((end = s_->partialLine.indexOf('\n')) >= 0) {
            const QByteArray line = s_->partialLine.left(end);
            s_->partialLine.remove(0, end + 1);
            s_->receive(line);
        }
        return true;
    }
    bool waitForReadyRead(int ms) override {
        std::unique_lock<std::mutex> lock(s_->mutex);
        if (!open_)
            return false;
        // Unread bytes end the wait at once and leave the clock where it is.
        if (!s_->input.isEmpty())
            return true;
        if (s_->held) {
            // wait_for() gives up the mutex while it sleeps, so another thread can call release().
            // Even when woken it returns false, and the next wait delivers.
            s_->woken.wait_for(lock, std::chrono::milliseconds(ms));
            return false;
        }
        const bool got = s_->deliver(ms);
        if (s_->gone) {
            failed_ = true;
            error_ = QStringLiteral("Input/output error");
        }
        return got;
    }
    qint64 bytesAvailable() override {
        std::lock_guard<std::mutex> lock(s_->mutex);
        return open_ ? s_->input.size() : 0;
    }
    qint64 read(char* into, qint64 maxBytes) override {
        std::lock_guard<std::mutex> lock(s_->mutex);
        if (!open_)
            return -1;
        // Bytes that arrived before the hang-up are handed out first, then -1 reports the failure.
        // On a live line an empty input gives 0.
        if (s_->input.isEmpty() && s_->gone)
            return -1;
        const qint64 n = std::min<qint64>(maxBytes, s_->input.size());
        std::copy_n(s_->input.constData(), n, into);
        s_->input.remove(0, static_cast<int>(n));
        return n;
    }
    void discardInput() override {
        std::lock_guard<std::mutex> lock(s_->mutex);
        // Chunks still queued are not touched and arrive later.
        s_->input.clear();
    }
    bool failed() const override { return failed_; }
    // Clears the port's flag but not the board's hang-up, so the next write fails again until the
    // port is reopened.
    void clearError() override { failed_ = false; }
    QString errorString() const override { return error_; }
    qint64 nowMs() const override {
        std::lock_guard<std::mutex> lock(s_->mutex);
        return s_->clockMs;
    }

private:
    std::shared_ptr<ScriptedBoard::State> s_;
    QString name_;
    QString error_;
    bool open_ = false;
    bool failed_ = false;
};
} // namespace

ScriptedBoard::ScriptedBoard() : state_(std::make_shared<State>()) {}

ScriptedBoard::~ScriptedBoard() {
    // Wakes a port still waiting on a held board. The shared pointer keeps State alive for ports
    // that outlive this object.
    release();
}

LinkPortFactory ScriptedBoard::ports() {
    std::shared_ptr<State> state = state_;
    return [state] { return std::make_unique<ScriptedPort>(state); };
}

void ScriptedBoard::answer(const QByteArray& command, Reply reply) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->answers.insert(command, std::move(reply));
}

void ScriptedBoard::answerOnce(const QByteArray& command, Reply reply) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->onceAnswers[command].append(std::move(reply));
}

void ScriptedBoard::setKeepsStreaming(bool keepsStreaming) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->keepsStreaming = keepsStreaming;
}

void ScriptedBoard::sendUnasked(const QByteArray& bytes) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    // Goes straight into the input without a due time; with no open port the bytes are lost.
    if (state_->lineOpen)
        state_->input += bytes;
}

void ScriptedBoard::hold() {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->held = true;
}

void ScriptedBoard::release() {
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->held = false;
    }
    state_->woken.notify_all();
}

void ScriptedBoard::setPresent(bool present) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->present = present;
}

QStringList ScriptedBoard::commands() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->commands;
}

QList<QByteArray> ScriptedBoard::lines() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->lines;
}

QList<int> ScriptedBoard::rates() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->rates;
}

void ScriptedBoard::clearReceived() {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->commands.clear();
    state_->lines.clear();
    state_->rates.clear();
}
