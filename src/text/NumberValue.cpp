/*
 * Holds one of three kinds of value, with kind_ telling which member counts. The factories set
 * both together; the conversions and the comparison then branch on kind_.
 */
#include "text/NumberValue.h"

#include "text/NumberText.h"
#include "text/StrictNumbers.h"

#include <cmath>

NumberValue NumberValue::whole(long long value) {
    NumberValue v;
    v.kind_ = Kind::Whole;
    v.whole_ = value;
    return v;
}

NumberValue NumberValue::real(double value) {
    NumberValue v;
    v.kind_ = Kind::Real;
    v.real_ = value;
    return v;
}

NumberValue NumberValue::text(const QString& value) {
    NumberValue v;
    v.kind_ = Kind::Text;
    v.text_ = value;
    return v;
}

double NumberValue::toDouble(bool* ok) const {
    if (ok)
        *ok = true;
    switch (kind_) {
    case Kind::Whole:
        // Whole numbers beyond 2^53 may be rounded here.
        return static_cast<double>(whole_);
    case Kind::Real:
        return real_;
    case Kind::Text: {
        QString t = text_.trimmed();
        // The typed " 2,5 " is parsed as "2.5"; text_ itself stays as written.
        t.replace(QLatin1Char(','), QLatin1Char('.'));
        const auto d = StrictNumbers::toReal(t);
        if (ok)
            *ok = d.has_value();
        // Unreadable text gives NaN, so a caller that passes no ok can still tell.
        return d.value_or(std::nan(""));
    }
    }
    return 0.0;
}

std::string NumberValue::toText() const {
    switch (kind_) {
    case Kind::Whole:
        return std::to_string(whole_);
    case Kind::Real:
        return numberText(real_);
    case Kind::Text:
        return text_.toStdString();
    }
    return {};
}

bool NumberValue::operator==(const NumberValue& other) const {
    // Kinds must match: whole 25 and real 25.0 differ, as their texts do.
    if (kind_ != other.kind_)
        return false;
    switch (kind_) {
    case Kind::Whole:
        return whole_ == other.whole_;
    case Kind::Real:
        // NaN counts as equal to NaN, so an unchanged value does not look changed.
        return real_ == other.real_ || (std::isnan(real_) && std::isnan(other.real_));
    case Kind::Text:
        return text_ == other.text_;
    }
    return false;
}

QString NumberValue::fieldText() const {
    // A whole 50 shows as 50.0 here, while toText gives 50.
    return isText() ? text_ : numberQText(toDouble());
}
