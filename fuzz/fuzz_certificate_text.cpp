// Certificate text comes from any PDF put in the certificate folder: no
// text may crash the label search or the value rules, and a channel built
// from it either has its two records or a refusal.
#include "model/calibration/CalibrationImport.h"
#include "model/calibration/CertificateText.h"

#include <QLoggingCategory>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        QLoggingCategory::setFilterRules(QStringLiteral("ostrell.*=false"));
        return true;
    }();
    (void)quiet;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<int>(size));
    const CertificateText::Values values = CertificateText::parse(text);
    QString refusal;
    const GenericParametersList records =
        CalibrationImport::channelRecords(1, QStringLiteral("G"), values, &refusal);
    if (!records.isEmpty() && (records.size() != 2 || !refusal.isEmpty()))
        __builtin_trap();
    return 0;
}
