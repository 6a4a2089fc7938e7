#pragma once
// The Sumbra's channels are not edited here: no entries, no records, so Send
// Config on a Sumbra writes the period and the erase only.

#include "config/BoardSendingProtocol.h"

#include <QList>
#include <QObject>

class SumbraViewModel : public QObject {
    Q_OBJECT
public:
    explicit SumbraViewModel(QObject* parent = nullptr) : QObject(parent) {}

    // Stays empty.
    GenericParametersList lastSumbraParameters;
    // Line count of the last set-up.
    int maxChannelsNumber = 0;

    GenericParametersList convertSumbraParamsToGenericParams() const { return {}; }
};
