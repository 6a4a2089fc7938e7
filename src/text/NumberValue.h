#pragma once
// A coefficient or extra parameter as a record holds it: a whole number
// (record defaults, range values), a real (read from the board or typed into
// a coefficient field) or the exact text a user typed (frequency windows).
// The distinction matters on the wire: 25 and 25.0 are written differently.

#include <QMetaType>
#include <QString>
#include <string>

class NumberValue {
public:
    enum class Kind { Whole, Real, Text };

    NumberValue() = default;
    static NumberValue whole(long long value);
    static NumberValue real(double value);
    static NumberValue text(const QString& value);

    Kind kind() const { return kind_; }
    bool isWhole() const { return kind_ == Kind::Whole; }
    bool isReal() const { return kind_ == Kind::Real; }
    bool isText() const { return kind_ == Kind::Text; }
    long long wholeValue() const { return whole_; }
    double realValue() const { return real_; }
    const QString& textValue() const { return text_; }

    // Numeric value; a text reads as a number (decimal comma accepted) and
    // sets *ok to false when it does not.
    double toDouble(bool* ok = nullptr) const;
    // Text used on the wire and on screen.
    std::string toText() const;
    QString toQText() const { return QString::fromStdString(toText()); }
    // Text an editor field shows: a text as written (an import's "2,5"), a
    // number in the number text form (50.0).
    QString fieldText() const;

    bool operator==(const NumberValue& other) const;
    bool operator!=(const NumberValue& other) const { return !(*this == other); }

private:
    Kind kind_ = Kind::Whole;
    long long whole_ = 0;
    double real_ = 0.0;
    QString text_;
};

Q_DECLARE_METATYPE(NumberValue)
