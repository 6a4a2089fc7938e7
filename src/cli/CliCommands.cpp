#include "cli/CliCommands.h"

#include "config/BoardSendingProtocol.h"
#include "config/StrictNumbers.h"
#include "config/configFileUi.h"
#include "model/SavedMeasuresModel.h"
#include "model/SerialComModel.h"
#include "model/SerialErrors.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QMap>
#include <QTextStream>
#include <atomic>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <functional>
#include <limits>

namespace {

enum Exit { OK = 0, BOARD_CODE = 1, USAGE = 2, FAILURE = 3, INTERRUPTED = 130 };

const char kUsage[] =
    "usage: ostrell-cli <command> [options]\n"
    "  ports                                      attached boards, one per line (KIND / PORT)\n"
    "  identity --port P                          board identity (\"read debug\") as JSON\n"
    "  config   --port P                          channel configuration as JSON\n"
    "  sending  --port P                          wireless sending settings as JSON\n"
    "  measure  --port P --position N [--count K] K measurements, one JSON array per line\n"
    "  raw      --port P [--timeout S] [--fast] TEXT\n"
    "                                             one exchange of TEXT, reply then \"result: N\"\n"
    "  erase-flash --port P                       erase the board's external flash\n"
    "  dump --port P --out DIR [--kind K]         dump, decode and save the flash; prints the file\n"
    "  decode --kind K --dev-eui X DUMP_FILE OUT_FILE\n"
    "                                             decode a dump text saved earlier\n"
    "options: --verbose  trace the serial link on standard error\n";

struct UsageError {
    QString why;
};

// Options are --name value pairs or bare flags; the rest are positional.
struct Arguments {
    QString command;
    QMap<QString, QString> options;
    QStringList flags;
    QStringList positional;

    QString option(const QString& name) const { return options.value(name); }
    bool has(const QString& name) const { return options.contains(name) || flags.contains(name); }
    QString required(const QString& name) const {
        if (!options.contains(name) || options.value(name).isEmpty())
            throw UsageError{QStringLiteral("missing --%1").arg(name)};
        return options.value(name);
    }
    int integer(const QString& name, int fallback, int minimum) const {
        if (!options.contains(name))
            return fallback;
        const auto v = StrictNumbers::toInt(options.value(name).trimmed());
        if (!v || *v < minimum)
            throw UsageError{QStringLiteral("--%1 needs a whole number of at least %2").arg(name).arg(minimum)};
        return *v;
    }
    double seconds(const QString& name, double fallback) const {
        // A day is far beyond any board's answer and keeps the link's wait in milliseconds within an int.
        constexpr double maximum = 86400;
        if (!options.contains(name))
            return fallback;
        const auto v = StrictNumbers::toReal(options.value(name).trimmed());
        if (!v || !(*v > 0) || *v > maximum)
            throw UsageError{
                QStringLiteral("--%1 needs a positive number of seconds, at most %2").arg(name).arg(maximum)};
        return *v;
    }
};

Arguments parseArguments(const QStringList& args) {
    static const QStringList valued = {QStringLiteral("port"),  QStringLiteral("position"),
                                       QStringLiteral("count"), QStringLiteral("timeout"),
                                       QStringLiteral("out"),   QStringLiteral("kind"),
                                       QStringLiteral("dev-eui")};
    static const QStringList flags = {QStringLiteral("fast"), QStringLiteral("verbose")};
    Arguments a;
    if (args.size() < 2)
        throw UsageError{QStringLiteral("no command given")};
    a.command = args.at(1);
    bool positionalOnly = false;
    for (int i = 2; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        if (!positionalOnly && arg == QLatin1String("--")) {
            positionalOnly = true;
        } else if (!positionalOnly && arg.startsWith(QLatin1String("--"))) {
            QString name = arg.mid(2);
            QString value;
            const int eq = name.indexOf(QLatin1Char('='));
            if (eq >= 0) {
                value = name.mid(eq + 1);
                name = name.left(eq);
            }
            if (flags.contains(name) && eq < 0) {
                a.flags.append(name);
            } else if (valued.contains(name)) {
                if (eq < 0) {
                    if (i + 1 >= args.size())
                        throw UsageError{QStringLiteral("--%1 needs a value").arg(name)};
                    value = args.at(++i);
                }
                a.options.insert(name, value);
            } else {
                throw UsageError{QStringLiteral("unknown option %1").arg(arg)};
            }
        } else {
            a.positional.append(arg);
        }
    }
    return a;
}

QJsonValue numberJson(const NumberValue& v) {
    switch (v.kind()) {
    case NumberValue::Kind::Whole:
        return QJsonValue(static_cast<qint64>(v.wholeValue()));
    case NumberValue::Kind::Real:
        return std::isfinite(v.realValue()) ? QJsonValue(v.realValue()) : QJsonValue();
    case NumberValue::Kind::Text:
        return QJsonValue(v.textValue());
    }
    return QJsonValue();
}

QJsonValue realJson(double v) { return std::isfinite(v) ? QJsonValue(v) : QJsonValue(); }

QJsonObject toJson(const DefaultParameters& p) {
    return QJsonObject{{QStringLiteral("PCB_revision"), p.PCB_revision},
                       {QStringLiteral("Software_revision"), p.Software_revision},
                       {QStringLiteral("Software_hash"), p.Software_hash},
                       {QStringLiteral("DevEUI"), p.DevEUI},
                       {QStringLiteral("RtcTime"), p.RtcTime},
                       {QStringLiteral("ExternalFlashSize"), p.ExternalFlashSize},
                       {QStringLiteral("ExternalFlashOccupiedSpace"), p.ExternalFlashOccupiedSpace}};
}

QJsonObject toJson(const GenericParameters& p) {
    QJsonArray extra;
    for (const NumberValue& v : p.extraParameters)
        extra.append(numberJson(v));
    return QJsonObject{
        {QStringLiteral("configNumber"), p.configNumber},
        {QStringLiteral("channel"), p.channel},
        {QStringLiteral("type"), p.type},
        {QStringLiteral("rawUnit"), p.rawUnit},
        {QStringLiteral("category"), p.category},
        {QStringLiteral("powerSupply"), p.powerSupply},
        {QStringLiteral("conversionType"), p.conversionType},
        {QStringLiteral("conversionUnit"), p.conversionUnit ? QJsonValue(*p.conversionUnit) : QJsonValue()},
        {QStringLiteral("equation"), QJsonObject{{QStringLiteral("a"), numberJson(p.equation.a)},
                                                 {QStringLiteral("b"), numberJson(p.equation.b)},
                                                 {QStringLiteral("c"), numberJson(p.equation.c)},
                                                 {QStringLiteral("d"), numberJson(p.equation.d)}}},
        {QStringLiteral("extraParameters"), extra}};
}

QJsonObject toJson(const SendingParameters& p) {
    return QJsonObject{{QStringLiteral("sendingMode"), p.sendingMode ? QJsonValue(*p.sendingMode) : QJsonValue()},
                       {QStringLiteral("devEui"), p.devEui},
                       {QStringLiteral("appEui"), p.appEui},
                       {QStringLiteral("appKey"), p.appKey},
                       {QStringLiteral("activationMode"), p.activationMode},
                       {QStringLiteral("serverIp"), p.serverIp},
                       {QStringLiteral("serverPort"), p.serverPort}};
}

QJsonObject toJson(const DoMeasureType& m) {
    return QJsonObject{{QStringLiteral("channel"), m.channel},
                       {QStringLiteral("category"), m.category},
                       {QStringLiteral("rawData"), realJson(m.rawData)},
                       {QStringLiteral("rawUnit"), m.rawUnit},
                       {QStringLiteral("convetedData"), realJson(m.convetedData)},
                       {QStringLiteral("conversionUnit"), m.conversionUnit}};
}

void writeOut(const QByteArray& bytes) {
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}

void printJson(const QJsonValue& v, QJsonDocument::JsonFormat format = QJsonDocument::Indented) {
    const QJsonDocument doc = v.isArray() ? QJsonDocument(v.toArray()) : QJsonDocument(v.toObject());
    QByteArray text = doc.toJson(format);
    if (!text.endsWith('\n'))
        text.append('\n');
    writeOut(text);
}

int exitFor(int code) { return code == errorCodeReturnMessagesEnum::SUCCESS ? OK : BOARD_CODE; }

void openBoard(SerialCom& serial, const Arguments& a) { serial.openPort(a.required(QStringLiteral("port")), BAUD_RATE); }

int cmdPorts(const Arguments&) {
    SerialCom serial;
    for (const PortEntry& e : serial.findKeldraBoardPorts())
        writeOut((e.name + QStringLiteral(" / ") + e.port + QLatin1Char('\n')).toUtf8());
    return OK;
}

int cmdIdentity(const Arguments& a) {
    SerialCom serial;
    openBoard(serial, a);
    int code = 0;
    const DefaultParameters p = serial.readDefaultParameters(&code);
    printJson(toJson(p));
    return exitFor(code);
}

int cmdConfig(const Arguments& a) {
    SerialCom serial;
    openBoard(serial, a);
    int code = 0;
    QJsonArray list;
    for (const GenericParameters& p : serial.readBoardConfig(&code))
        list.append(toJson(p));
    printJson(list);
    return exitFor(code);
}

int cmdSending(const Arguments& a) {
    SerialCom serial;
    openBoard(serial, a);
    int code = 0;
    const SendingParameters p = serial.readSendingParameters(&code);
    printJson(toJson(p));
    return exitFor(code);
}

int cmdMeasure(const Arguments& a) {
    if (!a.options.contains(QStringLiteral("position")))
        throw UsageError{QStringLiteral("missing --position")};
    const int position = a.integer(QStringLiteral("position"), 0, 0);
    const int count = a.integer(QStringLiteral("count"), 1, 1);
    SerialCom serial;
    openBoard(serial, a);
    int status = OK;
    for (int i = 0; i < count; ++i) {
        int code = 0;
        QJsonArray list;
        for (const DoMeasureType& m : serial.doOneMeasure({position}, &code))
            list.append(toJson(m));
        printJson(list, QJsonDocument::Compact);
        if (code != errorCodeReturnMessagesEnum::SUCCESS)
            status = BOARD_CODE;
    }
    return status;
}

int cmdRaw(const Arguments& a) {
    if (a.positional.size() > 1)
        throw UsageError{QStringLiteral("raw takes one TEXT (quote it)")};
    const QString text = a.positional.value(0);
    const double timeout = a.seconds(QStringLiteral("timeout"), 5.0);
    const bool fast = a.has(QStringLiteral("fast"));
    SerialCom serial;
    openBoard(serial, a);
    const ExchangeResult r = serial.sendAndWaitForAnswer(text.toUtf8(), timeout, fast);
    QByteArray out = r.text;
    if (!out.isEmpty() && !out.endsWith('\n'))
        out.append('\n');
    out.append("result: " + QByteArray::number(r.code) + '\n');
    writeOut(out);
    // The fast mode's code is not the board's answer.
    return fast ? OK : exitFor(r.code);
}

int cmdEraseFlash(const Arguments& a) {
    SerialCom serial;
    openBoard(serial, a);
    const TaskResult r = serial.eraseFlash({});
    QByteArray out = r.data.toByteArray();
    if (!out.isEmpty() && !out.endsWith('\n'))
        out.append('\n');
    writeOut(out);
    return OK;
}

QString boardKindOption(const Arguments& a) {
    const QString kind = a.option(QStringLiteral("kind")).toUpper();
    static const QStringList kinds = {BoardName::SUMBRA, BoardName::PELORN, BoardName::DWERIN, BoardName::CARVET};
    if (!kinds.contains(kind))
        throw UsageError{QStringLiteral("--kind must be one of %1").arg(kinds.join(QStringLiteral(", ")))};
    return kind;
}

// The counts once, then the file, or the failure and, for a dump read from
// the board, where it was kept.
int finishSave(const SavedMeasuresModel::SaveResult& result, const QString& kind, const QString& devEui,
               bool dumpFromBoard) {
    const QString summary = result.decodingSummary();
    if (!summary.isEmpty())
        std::fprintf(stderr, "ostrell-cli: %s\n", qPrintable(summary));
    if (result.failure) {
        try {
            std::rethrow_exception(result.failure);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "ostrell-cli: %s: %s\n", failureKindName(e), e.what());
        } catch (...) {
            std::fputs("ostrell-cli: the save failed\n", stderr);
        }
        if (!result.rawDumpPath.isEmpty())
            std::fprintf(stderr,
                         "ostrell-cli: the dump read is kept unchanged in %s\n"
                         "ostrell-cli: save it again with: ostrell-cli decode --kind %s --dev-eui %s \"%s\" "
                         "OUT_FILE\n",
                         qPrintable(result.rawDumpPath), qPrintable(kind), qPrintable(devEui),
                         qPrintable(result.rawDumpPath));
        else if (dumpFromBoard)
            std::fputs("ostrell-cli: the dump read could not be kept either\n", stderr);
        return FAILURE;
    }
    if (result.path.isEmpty())
        std::fputs("There is no data to save\n", stderr);
    else
        writeOut((result.path + QLatin1Char('\n')).toUtf8());
    return OK;
}

// The link whose dump Ctrl-C cancels. Cancelling only sets an atomic flag,
// which is safe from a signal handler.
std::atomic<SerialCom*> interruptibleLink{nullptr};

extern "C" void cancelDumpOnInterrupt(int) {
    if (SerialCom* serial = interruptibleLink.load())
        serial->cancelLongJob();
}

// Ctrl-C cancels the dump while this lives; the default action comes back after.
class InterruptCancelsDump {
public:
    explicit InterruptCancelsDump(SerialCom& serial) {
        interruptibleLink.store(&serial);
        previous_ = std::signal(SIGINT, cancelDumpOnInterrupt);
    }
    ~InterruptCancelsDump() {
        std::signal(SIGINT, previous_);
        interruptibleLink.store(nullptr);
    }
    InterruptCancelsDump(const InterruptCancelsDump&) = delete;
    InterruptCancelsDump& operator=(const InterruptCancelsDump&) = delete;

private:
    void (*previous_)(int) = SIG_DFL;
};

int cmdDump(const Arguments& a) {
    const QString port = a.required(QStringLiteral("port"));
    const QString folder = a.required(QStringLiteral("out"));
    if (!QDir(folder).exists())
        throw UsageError{QStringLiteral("no such folder: %1").arg(folder)};
    SerialCom serial;
    QString kind;
    if (a.options.contains(QStringLiteral("kind"))) {
        kind = boardKindOption(a);
    } else {
        for (const PortEntry& e : serial.findKeldraBoardPorts())
            if (e.port == port)
                kind = e.name;
        if (kind.isEmpty())
            throw UsageError{QStringLiteral("%1 is not a known board: give its --kind").arg(port)};
    }
    serial.openPort(port, BAUD_RATE);
    const QString devEui = serial.readDefaultParameters().DevEUI;
    QObject::connect(&serial, &SerialCom::signal_dumpProgress, [](qint64 bytes) {
        std::fprintf(stderr, "received %lld bytes\n", static_cast<long long>(bytes));
    });
    QByteArray dump;
    try {
        const LinkHold hold = serial.tryHold(QStringLiteral("reading the flash"));
        const InterruptCancelsDump interrupt(serial);
        dump = hold.run([&] { return serial.readFlash({}); }).data.toByteArray();
    } catch (const OperationCancelledError&) {
        std::fputs("ostrell-cli: dump cancelled: nothing written, the flash is untouched\n", stderr);
        return INTERRUPTED;
    }
    if (dump.isEmpty()) {
        std::fputs("The board did not answer: nothing was read, the flash is untouched\n", stderr);
        return BOARD_CODE;
    }
    return finishSave(SavedMeasuresModel::saveDump(dump, kind, devEui, folder, QDateTime::currentDateTime()),
                      kind, devEui, true);
}

int cmdDecode(const Arguments& a) {
    if (!a.options.contains(QStringLiteral("kind")))
        throw UsageError{QStringLiteral("missing --kind")};
    const QString kind = boardKindOption(a);
    const QString devEui = a.required(QStringLiteral("dev-eui"));
    if (a.positional.size() != 2)
        throw UsageError{QStringLiteral("decode needs DUMP_FILE and OUT_FILE")};
    QFile in(a.positional.at(0));
    if (!in.open(QIODevice::ReadOnly))
        throw std::runtime_error("Cannot read " + in.fileName().toStdString() + ": " +
                                 in.errorString().toStdString());
    // Mapped rather than read: a dump of many megabytes is not copied first.
    const qint64 size = in.size();
    const uchar* mapped = size > 0 && size <= std::numeric_limits<int>::max() ? in.map(0, size) : nullptr;
    const QByteArray dump =
        mapped ? QByteArray::fromRawData(reinterpret_cast<const char*>(mapped), static_cast<int>(size))
               : in.readAll();
    return finishSave(SavedMeasuresModel::saveDumpToFile(dump, kind, devEui, a.positional.at(1)), kind,
                      devEui, false);
}

} // namespace

int runCli(const QStringList& arguments) {
    registerBoardRecordTypes();
    static const QMap<QString, std::function<int(const Arguments&)>> commands = {
        {QStringLiteral("ports"), cmdPorts},       {QStringLiteral("identity"), cmdIdentity},
        {QStringLiteral("config"), cmdConfig},     {QStringLiteral("sending"), cmdSending},
        {QStringLiteral("measure"), cmdMeasure},   {QStringLiteral("raw"), cmdRaw},
        {QStringLiteral("erase-flash"), cmdEraseFlash}, {QStringLiteral("dump"), cmdDump},
        {QStringLiteral("decode"), cmdDecode},
    };
    try {
        const Arguments a = parseArguments(arguments);
        if (a.command == QLatin1String("--help") || a.command == QLatin1String("help")) {
            std::fputs(kUsage, stdout);
            return OK;
        }
        QLoggingCategory::setFilterRules(a.has(QStringLiteral("verbose")) ? QStringLiteral("ostrell.*=true")
                                                                          : QStringLiteral("ostrell.*.info=false"));
        auto it = commands.constFind(a.command);
        if (it == commands.constEnd())
            throw UsageError{QStringLiteral("unknown command \"%1\"").arg(a.command)};
        return it.value()(a);
    } catch (const UsageError& e) {
        std::fprintf(stderr, "ostrell-cli: %s\n%s", qPrintable(e.why), kUsage);
        return USAGE;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ostrell-cli: %s: %s\n", failureKindName(e), e.what());
        return FAILURE;
    }
}
