#pragma once
// What the saved-measures tests share: the board and the moment of a save,
// and reading back what it left.

#include "model/SavedMeasuresModel.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QString>
#include <exception>

namespace SavedMeasuresTestSupport {

inline const QString DEV_EUI = QStringLiteral("0011223344556677");
inline const QDateTime NOW(QDate(2024, 5, 1), QTime(14, 3, 9), Qt::LocalTime);
inline const QString FILE_NAME = QStringLiteral("2024-05-01 14h03m09s - 0011223344556677.txt");

inline QByteArray readAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

inline QString failureText(const SavedMeasuresModel::SaveResult& result) {
    if (!result.failure)
        return QString();
    try {
        std::rethrow_exception(result.failure);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
}

} // namespace SavedMeasuresTestSupport
