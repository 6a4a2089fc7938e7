#pragma once
// "Test connection": tries check-service settings as a check would use them,
// the internet probe and then one authenticated query, and says in plain
// words what failed: a name that does not resolve, the certificate's
// problem, a refused token, no answer in time. The token travels only in its
// header and never appears in a line written here. Blocks for at most the
// two time-outs: run it off the GUI thread.

#include "model/checkService/CheckServiceSettings.h"

#include <QString>
#include <QStringList>

namespace ConnectionTest {

constexpr int PROBE_TIMEOUT_MS = 5000;
constexpr int QUERY_TIMEOUT_MS = 15000;
// The query asks for a gateway no one has: any answer but a refusal shows
// that the token is accepted.
extern const QString TEST_GATEWAY_EUI;

struct Step {
    bool ok = false;
    QString text; // one line: what was tried and how it went
};

struct Result {
    Step probe;
    Step service;
    bool ok() const { return probe.ok && service.ok; }
    QStringList lines() const { return {probe.text, service.text}; }
};

Result run(const CheckServiceSettings& settings, int probeTimeoutMs = PROBE_TIMEOUT_MS,
           int queryTimeoutMs = QUERY_TIMEOUT_MS);

} // namespace ConnectionTest
