#pragma once
// State of the Carvet channel editor: one entry per channel (1 to 4 are the
// editor lines; channel 0 has no line but is kept from the board), merged
// from the board's frequency and temperature records and split back into
// them for Send Config. A line the user leaves as loaded goes back as the
// board held it; only what the user changed is checked before sending.

#include "config/BoardSendingProtocol.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QString>

class CarvetViewModel : public QObject {
    Q_OBJECT
public:
    explicit CarvetViewModel(QObject* parent = nullptr);

    // Why Send Config must not run on these entries, naming the channel.
    static const QString EMPTY_WINDOW_TEXT;             // %1 channel
    static const QString WINDOW_OUT_OF_RANGE_TEXT;      // %1 channel, %2 frequency text
    static const QString WINDOW_ORDER_TEXT;             // %1 channel, %2 min, %3 max
    static const QString INVALID_COEFFICIENT_TEXT;      // %1 channel, %2 K or T, %3 field text
    static const QString COEFFICIENT_OUT_OF_RANGE_TEXT; // %1 channel, %2 K or T, %3 value

    // K and T are sent only within -limit to limit.
    static constexpr double LINEAR_EQUATION_LIMIT = 10000000000.0;

    QList<CarvetParameters> lastCarvetParameters;

    // Rebuilds the entries and emits them one by one; each is in the list
    // before it is emitted, so the editor's reactions find it.
    void convertGenericParamsToCarvetParams(const GenericParametersList& records);
    GenericParametersList convertCarvetParamsToGenericParams() const;
    // Empty when the entries can be sent; otherwise the reason.
    QString sendConfigProblem() const;

    // channel: 1 to 4 for the lines. Each changes the entry of that channel,
    // or nothing when there is none.
    void saveEnableChannelBackend(int checkState, int channel);
    void saveFrequencyUnitBackend(const QString& text, int channel);
    void saveTemperatureUnitBackend(const QString& text, int channel);
    // name: min or max; the text is kept as typed.
    void saveFrequenciesBackend(const QString& name, const QString& text, int channel);
    // The range choices also set coefficient b.
    void saveConversionUnitBackend(const QString& text, int channel);
    // name: K (coefficient c) or T (coefficient d). A text that does not read
    // as a number, or reads as one beyond the limit, leaves the coefficient as
    // it was and blocks Send Config.
    void saveEquationBackend(const QString& name, const QString& text, int channel);

signals:
    void signal_updateBoardConfig(const CarvetParameters& entry);

private:
    struct TypedFault {
        QString text;
        bool outOfRange; // a number beyond the limit, rather than no number
    };

    CarvetParameters* entryOf(int channel);
    // Whether the entry at `index` differs from what the load left.
    bool isEdited(int index) const;
    QString windowProblem(const CarvetParameters& entry) const;
    QString coefficientProblem(const CarvetParameters& entry, bool edited) const;

    QList<CarvetParameters> loadedCarvetParameters_;
    // Linear-equation fields whose text cannot be sent: (channel, name) -> fault.
    QMap<QPair<int, QString>, TypedFault> typedCoefficientFaults_;
};
