#pragma once
// State of the Pelorn channel editor: one entry per channel (0 = internal
// temperature, 1 to 4 = the editor lines), loaded from the board's records
// and turned back into records for Send Config.

#include "config/BoardSendingProtocol.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

class PelornViewModel : public QObject {
    Q_OBJECT
public:
    explicit PelornViewModel(QObject* parent = nullptr);

    // Why Send Config must not run on these entries, naming the channel.
    static const QString INVALID_COEFFICIENT_TEXT; // %1 channel, %2 coefficient name, %3 field text

    QList<PelornParameters> lastPelornParameters;
    // Line count of the last set-up.
    int maxChannelsNumber = 0;

    // Rebuilds the entries and emits them one by one; each is in the list
    // before it is emitted, so the editor's reactions find it.
    void convertGenericParamsToPelornParams(const GenericParametersList& records);
    GenericParametersList convertPelornParamsToGenericParams() const;
    // Empty when the entries can be sent; otherwise the reason.
    QString sendConfigProblem() const;

    // channel: 0 internal temperature, 1 to 4 the lines. Each changes the
    // entry of that channel, or nothing when there is none.
    void saveEnableChannelBackend(int checkState, int channel);
    void savePowerSupplyBackend(const QString& text, int channel);
    void saveRawUnitBackend(const QString& text, int channel);
    void saveConversionUnitBackend(const QString& text, int channel);
    // name: a, b, c or d. A text that does not read as a number leaves the
    // coefficient as it was.
    void saveEquationBackend(const QString& name, const QString& text, int channel);

signals:
    void signal_updateBoardConfig(const PelornParameters& entry);

private:
    PelornParameters* entryOf(int channel);

    QMap<int, int> unofferedPowerSupply_;
    // Coefficient fields whose text is not a number: (channel, name) -> text.
    QMap<QPair<int, QString>, QString> unreadableCoefficients_;
};
