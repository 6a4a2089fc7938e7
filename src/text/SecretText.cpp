/*
 * Hides a value behind asterisks, giving away only its length.
 */
#include "text/SecretText.h"

QString maskedSecret(const QString& secret) {
    return QString(secret.size(), QLatin1Char('*'));
}
