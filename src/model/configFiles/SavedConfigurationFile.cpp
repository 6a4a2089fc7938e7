/*
 * Turns a board configuration into JSON and back, and refuses input that does not fit. Reading
 * goes from load to fromJson, which checks size, syntax, format name and version, reads the fields
 * and channel records, and ends with checkForBoard on the finished configuration. Writing goes the
 * other way: save calls checkForBoard first, then toJson, then replaces the file. A failure goes
 * through refuse, which throws SavedConfigurationError, so a caller gets a complete configuration
 * or none. Whether the file suits the connected board is a separate question, answered by
 * mismatch.
 */
#include "model/configFiles/SavedConfigurationFile.h"

#include "config/BoardKinds.h"
#include "config/RecordJson.h"
#include "config/configFileUi.h"
#include "text/NumberText.h"
#include "text/StrictNumbers.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <cmath>
#include <iterator>
#include <limits>
#include <optional>

namespace {

const QString FORMAT_NAME = QStringLiteral("Ostrell board configuration");
const QString KEY_FORMAT = QStringLiteral("format");
const QString KEY_VERSION = QStringLiteral("formatVersion");
const QString KEY_KIND = QStringLiteral("boardKind");
const QString KEY_PCB = QStringLiteral("pcbRevision");
const QString KEY_PERIOD = QStringLiteral("acquisitionPeriodMinutes");
const QString KEY_CHANNELS = QStringLiteral("channels");
const QString KEY_EQUATION = QStringLiteral("equation");
const QString KEY_EXTRA = QStringLiteral("extraParameters");
constexpr int MAX_NAME_LENGTH = 32;
// Longer than any number text a user types or the program writes ("1e-05",
// "-2.2250738585072014e-308"), and short enough for a board line.
constexpr int MAX_NUMBER_LENGTH = 32;

// Does not return, which the callers rely on: after a failed test they go on without an else
// branch, as numberFromText does when it dereferences real.
[[noreturn]] void refuse(const QString& why) {
    throw SavedConfigurationError(why.toStdString());
}

// Written as a JSON string because a JSON number would lose the spelling: 25.0 and 25 are the same
// number there, but not the same text.
QJsonValue numberJson(const NumberValue& value) {
    return value.toQText();
}

// The text as the wire would carry it: a plain integer stays whole, a real
// written in its shortest form stays real, any other number text is kept
// exactly as typed.
NumberValue numberFromText(const QString& text, const QString& where) {
    if (text.size() > MAX_NUMBER_LENGTH)
        refuse(QStringLiteral("%1 is longer than %2 characters").arg(where).arg(MAX_NUMBER_LENGTH));
    // Whole numbers are tried first, so "25" becomes an integer and does not reach the real
    // branch.
    if (const auto whole = StrictNumbers::toInt64(text))
        return NumberValue::whole(*whole);
    const auto real = StrictNumbers::toReal(text);
    if (!real)
        refuse(QStringLiteral("%1 is not a number: \"%2\"").arg(where, text.left(MAX_NAME_LENGTH)));
    // The value is kept as a real only if writing it again gives the same text. "1.50" differs
    // from the shortest form "1.5", so it falls through and is kept as text.
    if (numberQText(*real) == text)
        return NumberValue::real(*real);
    return NumberValue::text(text);
}

NumberValue numberField(const QJsonValue& value, const QString& where) {
    // An unquoted 25 is refused here, and so is a missing key, whose value is undefined and not a
    // string.
    if (!value.isString())
        refuse(QStringLiteral("%1 must be a number written as text").arg(where));
    return numberFromText(value.toString(), where);
}

// Reads a whole number that fits an int. JSON numbers arrive as doubles, so 3.0 passes as 3 and
// 2.5 is refused, since its floor is 2.
int intField(const QJsonObject& object, const QString& key, const QString& where) {
    const QJsonValue value = object.value(key);
    // A missing key or a value of another type gives NaN, which cannot pass for a real 0.
    const double d = value.toDouble(std::numeric_limits<double>::quiet_NaN());
    // The range is tested before the cast below, because converting a double outside the range of
    // int is undefined behaviour.
    if (!value.isDouble() || std::floor(d) != d || d < std::numeric_limits<int>::min() ||
        d > std::numeric_limits<int>::max())
        refuse(QStringLiteral("%1: %2 must be a whole number").arg(where, key));
    return static_cast<int>(d);
}

// Trimming serves only to detect a blank name. The length is counted with surrounding spaces, and
// the text is returned with them too.
QString nameField(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    if (!value.isString() || value.toString().trimmed().isEmpty() ||
        value.toString().size() > MAX_NAME_LENGTH)
        refuse(QStringLiteral("%1 must be a text of 1 to %2 characters").arg(key).arg(MAX_NAME_LENGTH));
    return value.toString();
}

QJsonObject channelJson(const GenericParameters& record) {
    // This is the overload for one record; the toJson of SavedConfigurationFile takes a whole
    // configuration and is not visible from here.
    QJsonObject object = toJson(record);
    const Equation& e = record.equation;
    // insert replaces a value already stored under the key, so the equation ends up in the text
    // form that channelFromJson expects, whatever toJson put there. The same holds for the extra
    // parameters below.
    object.insert(KEY_EQUATION, QJsonObject{{QStringLiteral("a"), numberJson(e.a)},
                                            {QStringLiteral("b"), numberJson(e.b)},
                                            {QStringLiteral("c"), numberJson(e.c)},
                                            {QStringLiteral("d"), numberJson(e.d)}});
    QJsonArray extra;
    for (const NumberValue& v : record.extraParameters)
        extra.append(numberJson(v));
    object.insert(KEY_EXTRA, extra);
    return object;
}

// Builds one record or refuses the file. The index counts from 0 and the messages from 1, so index
// 0 is reported as "channel record 1".
GenericParameters channelFromJson(const QJsonValue& value, int index) {
    const QString where = QStringLiteral("channel record %1").arg(index + 1);
    if (!value.isObject())
        refuse(where + QStringLiteral(" is not an object"));
    const QJsonObject o = value.toObject();
    GenericParameters record;
    record.configNumber = intField(o, QStringLiteral("configNumber"), where);
    record.channel = intField(o, QStringLiteral("channel"), where);
    record.type = intField(o, QStringLiteral("type"), where);
    record.rawUnit = intField(o, QStringLiteral("rawUnit"), where);
    record.category = intField(o, QStringLiteral("category"), where);
    record.powerSupply = intField(o, QStringLiteral("powerSupply"), where);
    record.conversionType = intField(o, QStringLiteral("conversionType"), where);
    // An explicit null leaves the unit unset. A missing key is undefined, not null, so it goes on
    // to intField and is refused.
    if (!o.value(QStringLiteral("conversionUnit")).isNull())
        record.conversionUnit = intField(o, QStringLiteral("conversionUnit"), where);

    const QJsonValue equation = o.value(KEY_EQUATION);
    if (!equation.isObject())
        refuse(QStringLiteral("%1: %2 must hold a, b, c and d").arg(where, KEY_EQUATION));
    const QJsonObject eq = equation.toObject();
    // Runs parallel to names below: the entry at a position must be the coefficient of the name at
    // the same position, or the equation is read with its terms exchanged.
    NumberValue* coefficients[] = {&record.equation.a, &record.equation.b, &record.equation.c,
                                   &record.equation.d};
    const char* names[] = {"a", "b", "c", "d"};
    for (size_t i = 0; i < std::size(names); ++i) {
        const QString name = QString::fromLatin1(names[i]);
        *coefficients[i] = numberField(eq.value(name), QStringLiteral("%1: equation %2").arg(where, name));
    }

    // Only the upper limit is tested here, before an element is parsed. The exact count depends on
    // the board kind and raw unit, and checkForBoard tests it later.
    const QJsonValue extra = o.value(KEY_EXTRA);
    if (!extra.isArray() || extra.toArray().size() > SavedConfiguration::MAX_EXTRA_PARAMETERS)
        refuse(QStringLiteral("%1: %2 must be a list of at most %3 numbers")
                   .arg(where, KEY_EXTRA)
                   .arg(SavedConfiguration::MAX_EXTRA_PARAMETERS));
    int n = 0;
    for (const QJsonValue& v : extra.toArray())
        record.extraParameters.append(
            numberField(v, QStringLiteral("%1: extra parameter %2").arg(where).arg(++n)));
    return record;
}

// What the channel editor of a board kind writes, and so what a board of
// that kind is known to take.
struct AcceptedCodes {
    // Each list is the complete set of codes allowed for its field: a code that is not in it makes
    // checkForBoard refuse the file, so a list left empty would refuse every record.
    QList<int> types;
    QList<int> rawUnits;
    QList<int> categories;
    QList<int> powerSupplies;
    QList<int> conversionTypes;
    // Also consulted for a record without a conversion unit, which checkForBoard tests with its
    // raw unit instead.
    QList<int> conversionUnits;
    // Lowest channel accepted, itself included. Pelorn lowers it to 0; Carvet keeps 1.
    int firstChannel = 1;
    // Channel 0, and only channel 0, is the internal temperature.
    bool internalTemperatureChannel = false;
    // A frequency record carries its window of two whole numbers of hertz.
    bool frequencyWindow = false;
};

// Collects the codes of a choice table in table order, keeping the first of equal ones. The array
// is taken by reference so that its length N is deduced.
template <size_t N> QList<int> codesOf(const UiChoice (&choices)[N]) {
    QList<int> codes;
    for (const UiChoice& c : choices)
        if (!codes.contains(c.code))
            codes.append(c.code);
    return codes;
}

// Gives the accepted codes for a kind, or nothing when the kind is unknown or has no record
// mapping. checkForBoard treats both cases as a board that takes no channel records.
std::optional<AcceptedCodes> acceptedCodes(const QString& boardKind) {
    using namespace measurementUnitEnum;
    using namespace conversionTypeEnum;
    const BoardKind* kind = findBoardKind(boardKind);
    // findBoardKind may give null; such a name is handled as None and not dereferenced.
    switch (kind ? kind->records : RecordMapping::None) {
    case RecordMapping::Pelorn: {
        AcceptedCodes c;
        c.types = {channelTypeEnum::ANALOGIC};
        c.rawUnits = codesOf(RawUnitUiEnum::ALL);
        c.categories = {channelCategoryEnum::NONE, channelCategoryEnum::RTD_2_WIRES,
                        channelCategoryEnum::RTD_3_WIRES, channelCategoryEnum::RTD_4_WIRES};
        // Supplies the editor does not offer are written back as read.
        c.powerSupplies = codesOf(PowerSupplyUiEnum::ALL);
        c.conversionTypes = {NO_CONVERSION, PT100, CTN, INTERNAL_TEMPERATURE, EQUATION};
        // Without conversion the converted unit is the raw unit.
        c.conversionUnits = codesOf(ConversionUnitUiEnum::ALL);
        for (const int raw : c.rawUnits)
            if (!c.conversionUnits.contains(raw))
                c.conversionUnits.append(raw);
        c.firstChannel = 0; // the internal temperature
        c.internalTemperatureChannel = true;
        return c;
    }
    case RecordMapping::Carvet: {
        AcceptedCodes c;
        c.types = {channelTypeEnum::ANALOGIC};
        c.rawUnits = {HERTZ, MILLI_OHM};
        c.categories = {channelCategoryEnum::NONE};
        c.powerSupplies = {PowerSupplyEnum::NO_POWER};
        c.conversionTypes = {NO_CONVERSION, PT100, CTN, EQUATION};
        // Hertz is not in this list, so a hertz record must name its conversion unit: without one
        // the raw unit would be looked up here and refused. A milli-ohm record may leave it out.
        c.conversionUnits = {NO_UNIT, DEGREES_CELSIUS, MILLI_METER, MILLI_OHM};
        c.frequencyWindow = true;
        return c;
    }
    case RecordMapping::None:
        break;
    }
    return std::nullopt;
}

QString codeRefusal(const QString& where, const char* field, int code, const QString& boardKind) {
    return QStringLiteral("%1: %2 %3 is not one %4 boards take")
        .arg(where, QLatin1String(field))
        .arg(code)
        .arg(boardKind);
}

// Every code and number of the records against what a board of the file's
// kind and PCB revision takes: the file is refused before any of it can be
// sent, since writing it starts by erasing the board's configuration.
void checkForBoard(const SavedConfiguration& config) {
    const std::optional<AcceptedCodes> accepted = acceptedCodes(config.boardKind);
    if (!accepted) {
        // With no records there is nothing to compare, so a file that carries just a period passes
        // even for a kind without a record mapping.
        if (!config.channels.isEmpty())
            refuse(QStringLiteral("%1 boards take no channel records, the file has %2")
                       .arg(config.boardKind)
                       .arg(config.channels.size()));
        return;
    }
    // A kind and revision pair that is not in the table falls back to the highest channel number
    // of the user interface.
    const int lastChannel = CHANNELS_NUMBER_FOR_BOARD().value(
        boardRevisionKey(config.boardKind, config.pcbRevision), MAX_CHANNEL_NUMBER_IN_UI);
    for (int i = 0; i < config.channels.size(); ++i) {
        const GenericParameters& r = config.channels.at(i);
        const QString where = QStringLiteral("channel record %1").arg(i + 1);
        // Both ends belong to the range: with a first channel of 1 and a last of 4, channels 1 and
        // 4 pass while 0 and 5 are refused.
        if (r.channel < accepted->firstChannel || r.channel > lastChannel)
            refuse(QStringLiteral("%1: channel %2 is not a channel of %3 %4 boards (%5 to %6)")
                       .arg(where)
                       .arg(r.channel)
                       .arg(config.boardKind, config.pcbRevision)
                       .arg(accepted->firstChannel)
                       .arg(lastChannel));
        // Pairs each code with its list and with the field name shown in the message. The pointers
        // lead into accepted, which outlives the loop. A new code field needs a row here, or it
        // goes to the board unchecked.
        const std::pair<const char*, std::pair<int, const QList<int>*>> codes[] = {
            {"type", {r.type, &accepted->types}},
            {"rawUnit", {r.rawUnit, &accepted->rawUnits}},
            {"category", {r.category, &accepted->categories}},
            {"powerSupply", {r.powerSupply, &accepted->powerSupplies}},
            {"conversionType", {r.conversionType, &accepted->conversionTypes}},
            {"conversionUnit", {r.conversionUnit.value_or(r.rawUnit), &accepted->conversionUnits}}};
        for (const auto& [field, code] : codes)
            if (!code.second->contains(code.first))
                refuse(codeRefusal(where, field, code.first, config.boardKind));
        const bool internalTemperature = r.conversionType == conversionTypeEnum::INTERNAL_TEMPERATURE;
        // The two conditions must agree, so this refuses channel 0 with another conversion as well
        // as channel 3 with the internal temperature. Carvet needs no such test: its channels
        // start at 1 and its conversion list lacks INTERNAL_TEMPERATURE.
        if (accepted->internalTemperatureChannel && internalTemperature != (r.channel == 0))
            refuse(QStringLiteral(
                       "%1: only channel 0 is the internal temperature (channel %2, conversionType %3)")
                       .arg(where)
                       .arg(r.channel)
                       .arg(r.conversionType));

        // Only a vibrating-wire frequency record carries its window: two whole
        // numbers of hertz.
        const bool window = accepted->frequencyWindow && r.rawUnit == measurementUnitEnum::HERTZ;
        // The count must match exactly. A Pelorn record or a milli-ohm Carvet record with a single
        // extra parameter is refused, as is a hertz record with one or three.
        const int extraCount = window ? 2 : 0;
        if (r.extraParameters.size() != extraCount)
            refuse(QStringLiteral("%1: %2 must hold %3 numbers, it holds %4")
                       .arg(where, KEY_EXTRA)
                       .arg(extraCount)
                       .arg(r.extraParameters.size()));
        // Reached with elements only for a hertz window, since other records have just been held
        // to zero extra parameters.
        for (int n = 0; n < r.extraParameters.size(); ++n) {
            bool ok = false;
            const double hertz = r.extraParameters.at(n).toDouble(&ok);
            // The conversion result is tested first because hertz means nothing when it failed.
            // The frequency limits themselves are accepted.
            if (!ok || std::floor(hertz) != hertz || hertz < CARVET_MIN_FREQUENCY ||
                hertz > CARVET_MAX_FREQUENCY)
                refuse(
                    QStringLiteral("%1: extra parameter %2 \"%3\" is not a whole frequency from %4 to %5 Hz")
                        .arg(where)
                        .arg(n + 1)
                        .arg(r.extraParameters.at(n).toQText())
                        .arg(CARVET_MIN_FREQUENCY)
                        .arg(CARVET_MAX_FREQUENCY));
        }
    }
}

QString periodText(int minutes) {
    return QStringLiteral("%1 min").arg(minutes);
}

} // namespace

namespace SavedConfigurationFile {

// Does not check the configuration; save does that before calling. QJsonObject sorts its keys, so
// the order in the file is alphabetical and not the one listed below.
QByteArray toJson(const SavedConfiguration& config) {
    QJsonArray channels;
    for (const GenericParameters& record : config.channels)
        channels.append(channelJson(record));
    const QJsonObject root{
        {KEY_FORMAT, FORMAT_NAME},          {KEY_VERSION, SavedConfiguration::FORMAT_VERSION},
        {KEY_KIND, config.boardKind},       {KEY_PCB, config.pcbRevision},
        {KEY_PERIOD, config.periodMinutes}, {KEY_CHANNELS, channels}};
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

// Parses and checks a whole file. The steps run from general to specific, so a foreign file is
// reported as such and not as one with a missing field.
SavedConfiguration fromJson(const QByteArray& json) {
    // Tested before parsing, so that an oversized input costs no parse. Exactly 1048576 bytes
    // still pass; load hands over at most one more, which is refused here.
    if (json.size() > SavedConfiguration::MAX_FILE_BYTES)
        refuse(QStringLiteral("the file is larger than %1 bytes").arg(SavedConfiguration::MAX_FILE_BYTES));
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        refuse(QStringLiteral("not JSON (%1 at byte %2)").arg(error.errorString()).arg(error.offset));
    // For a document that is an array this gives an empty object, so it may come before the
    // isObject test.
    const QJsonObject root = doc.object();
    if (!doc.isObject() || root.value(KEY_FORMAT).toString() != FORMAT_NAME)
        refuse(QStringLiteral("not a board configuration file of Ostrell"));
    const QJsonValue version = root.value(KEY_VERSION);
    // A missing version, or one written as text, converts to 0 and so differs from 1. The test
    // comes before the other fields are read because another version may lay them out differently.
    if (version.toDouble() != SavedConfiguration::FORMAT_VERSION)
        refuse(QStringLiteral("format version %1 is not known (this release reads %2)")
                   .arg(version.isDouble() ? QString::number(version.toDouble()) : QStringLiteral("(none)"))
                   .arg(SavedConfiguration::FORMAT_VERSION));

    SavedConfiguration config;
    config.boardKind = nameField(root, KEY_KIND);
    config.pcbRevision = nameField(root, KEY_PCB);
    config.periodMinutes = intField(root, KEY_PERIOD, QStringLiteral("the file"));
    // The period must equal one of the offered values; one that lies between two of them is
    // refused, not rounded.
    if (std::find(std::begin(ACQUISITION_FREQ_POSSIBILITIES), std::end(ACQUISITION_FREQ_POSSIBILITIES),
                  config.periodMinutes) == std::end(ACQUISITION_FREQ_POSSIBILITIES))
        refuse(QStringLiteral("the acquisition period %1 is not one the boards offer")
                   .arg(periodText(config.periodMinutes)));
    const QJsonValue channels = root.value(KEY_CHANNELS);
    // A missing key is no array and is refused, while an empty list is accepted.
    if (!channels.isArray() || channels.toArray().size() > SavedConfiguration::MAX_RECORDS)
        refuse(QStringLiteral("%1 must be a list of at most %2 records")
                   .arg(KEY_CHANNELS)
                   .arg(SavedConfiguration::MAX_RECORDS));
    int index = 0;
    for (const QJsonValue& v : channels.toArray())
        config.channels.append(channelFromJson(v, index++));
    // Comes last because it needs the kind, the revision and the records together.
    checkForBoard(config);
    return config;
}

void save(const QString& path, const SavedConfiguration& config) {
    // A file that would be refused when loaded is not written either.
    checkForBoard(config);
    // QSaveFile writes to a temporary file beside the target and puts it in place on commit.
    // Leaving by an exception before that discards the new data.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        refuse(QStringLiteral("%1 cannot be written: %2").arg(path, file.errorString()));
    const QByteArray json = toJson(config);
    // A short write skips the commit, so a truncated file cannot replace the earlier one.
    if (file.write(json) != json.size() || !file.commit())
        refuse(QStringLiteral("%1 cannot be written: %2").arg(path, file.errorString()));
}

// Gives the checked configuration or throws. A read that fails gives no bytes, which fromJson
// refuses as not JSON. The connected board is not considered here; the caller has to ask mismatch.
SavedConfiguration load(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        refuse(QStringLiteral("%1 cannot be read: %2").arg(path, file.errorString()));
    // One byte more than allowed tells a file that is too large.
    return fromJson(file.read(SavedConfiguration::MAX_FILE_BYTES + 1));
}

QString mismatch(const SavedConfiguration& config, const QString& boardKind, const QString& pcbRevision) {
    // Both names are compared exactly, with regard to case and spaces.
    if (config.boardKind == boardKind && config.pcbRevision == pcbRevision)
        return QString();
    // The four texts go in through one arg call, so a percent sign in a name from the file is not
    // taken for a place marker.
    return QStringLiteral("the file is for %1 %2 boards, this board is %3 %4")
        .arg(config.boardKind, config.pcbRevision,
             boardKind.isEmpty() ? QStringLiteral("of unknown kind") : boardKind, pcbRevision);
}

} // namespace SavedConfigurationFile
