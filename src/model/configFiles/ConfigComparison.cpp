/*
 * Compares two lists of channel records and words each difference. differences() collects the
 * channels of both lists, pairs the records of each channel by position and hands each pair to
 * compareRecords(), which appends its texts to the shared output list. The period is compared on
 * its own by periodDifference().
 */
#include "model/configFiles/ConfigComparison.h"

#include <QList>
#include <algorithm>

namespace {

QString valueText(const NumberValue& value) {
    return value.toQText();
}

// Values that both convert are compared exactly as doubles, with no tolerance. If either does not
// convert, the comparison falls back to that of NumberValue itself.
bool sameNumber(const NumberValue& a, const NumberValue& b) {
    bool okA = false, okB = false;
    const double x = a.toDouble(&okA);
    const double y = b.toDouble(&okB);
    return okA && okB ? x == y : a == b;
}

QString listText(const QList<NumberValue>& values) {
    if (values.isEmpty())
        return QStringLiteral("none");
    QStringList texts;
    for (const NumberValue& v : values)
        texts.append(valueText(v));
    return texts.join(QLatin1Char(' '));
}

// The converted unit as the write sends it and as the reader fills it.
int conversionUnitOf(const GenericParameters& record) {
    // A record with no conversion unit counts as having its raw unit. Raw unit 4 with none set
    // therefore equals a record read back with conversion unit 4.
    return record.conversionUnit.value_or(record.rawUnit);
}

void compareRecords(const QString& head, const GenericParameters& w, const GenericParameters& r,
                    QStringList& out) {
    // Adds one text for each field that differs, so a single record can give several.
    const auto field = [&](const char* name, int written, int read) {
        if (written != read)
            out.append(QStringLiteral("%1: %2 %3 written, %4 read")
                           .arg(head, QLatin1String(name))
                           .arg(written)
                           .arg(read));
    };
    field("type", w.type, r.type);
    field("raw unit", w.rawUnit, r.rawUnit);
    field("category", w.category, r.category);
    field("power supply", w.powerSupply, r.powerSupply);
    field("conversion type", w.conversionType, r.conversionType);
    field("conversion unit", conversionUnitOf(w), conversionUnitOf(r));
    // If only one side uses an equation, the conversion type above has already been reported and
    // the coefficients are left out.
    if (w.conversionType == conversionTypeEnum::EQUATION &&
        r.conversionType == conversionTypeEnum::EQUATION) {
        const NumberValue* written[] = {&w.equation.a, &w.equation.b, &w.equation.c, &w.equation.d};
        const NumberValue* read[] = {&r.equation.a, &r.equation.b, &r.equation.c, &r.equation.d};
        const char names[] = {'a', 'b', 'c', 'd'};
        for (int i = 0; i < 4; ++i)
            if (!sameNumber(*written[i], *read[i]))
                out.append(QStringLiteral("%1: equation %2 %3 written, %4 read")
                               .arg(head, QString(QLatin1Char(names[i])), valueText(*written[i]),
                                    valueText(*read[i])));
    }
    // Lists of different length differ at once, and the loop is then not entered, which keeps at()
    // within both lists. Any difference is reported once, with both lists in full.
    bool sameExtra = w.extraParameters.size() == r.extraParameters.size();
    for (int i = 0; sameExtra && i < w.extraParameters.size(); ++i)
        sameExtra = sameNumber(w.extraParameters.at(i), r.extraParameters.at(i));
    if (!sameExtra)
        out.append(QStringLiteral("%1: extra parameters %2 written, %3 read")
                       .arg(head, listText(w.extraParameters), listText(r.extraParameters)));
}

// Keeps the order of the list, on which the pairing by position depends.
GenericParametersList ofChannel(const GenericParametersList& records, int channel) {
    GenericParametersList list;
    for (const GenericParameters& record : records)
        if (record.channel == channel)
            list.append(record);
    return list;
}

} // namespace

namespace ConfigComparison {

QStringList differences(const GenericParametersList& written, const GenericParametersList& read) {
    // Channels in order of first appearance, the written ones first. Those found only on the board
    // come last, so they are reported too.
    QList<int> channels;
    for (const GenericParametersList* list : {&written, &read})
        for (const GenericParameters& record : *list)
            if (!channels.contains(record.channel))
                channels.append(record.channel);

    QStringList out;
    for (const int channel : channels) {
        const GenericParametersList w = ofChannel(written, channel);
        const GenericParametersList r = ofChannel(read, channel);
        const QString head = QStringLiteral("channel %1").arg(channel);
        // A channel of two records (a vibrating wire's frequency and
        // temperature) names which one differs.
        const bool several = std::max(w.size(), r.size()) > 1;
        // Runs to the longer list, and the two size checks come before at(). With two records
        // written and one read, the first pair is compared and the second gives "channel 2 (record
        // 2): written, not on the board". If the board lacks the first record instead, its
        // remaining one is still paired with the first written.
        for (int i = 0; i < std::max(w.size(), r.size()); ++i) {
            const QString recordHead = several ? QStringLiteral("%1 (record %2)").arg(head).arg(i + 1) : head;
            if (i >= r.size())
                out.append(recordHead + QStringLiteral(": written, not on the board"));
            else if (i >= w.size())
                out.append(recordHead + QStringLiteral(": on the board, not written"));
            else
                compareRecords(recordHead, w.at(i), r.at(i), out);
        }
    }
    return out;
}

QString periodDifference(int writtenMinutes, int readMinutes) {
    if (writtenMinutes == readMinutes)
        return QString();
    return QStringLiteral("period: %1 min written, %2 min read").arg(writtenMinutes).arg(readMinutes);
}

} // namespace ConfigComparison
