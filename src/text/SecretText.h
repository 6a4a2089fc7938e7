#pragma once
// Secrets read from a board (the LoRaWAN AppKey) as they are shown or printed
// unless the user asks to see them.

#include <QString>

// One '*' per character: an empty value stays empty, so "no key" and "key
// hidden" still read apart.
QString maskedSecret(const QString& secret);
