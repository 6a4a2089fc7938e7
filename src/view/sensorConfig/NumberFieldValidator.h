#pragma once
// Validators of the editors' number fields. They follow no locale: a point
// and a comma both stand for the decimal mark and nothing else may separate
// digits, so a field never holds a grouped number ("1,500", "1.500,5") that
// the editor would read differently from the way the user wrote it.

#include <QValidator>
#include <limits>

// A real in plain or scientific notation, optionally within -limit to limit
// and with at most `decimals` digits after the mark. Out of range is
// Intermediate: Send Config names it.
class RealFieldValidator : public QValidator {
    Q_OBJECT
public:
    explicit RealFieldValidator(QObject* parent = nullptr);

    void setDecimals(int decimals) { decimals_ = decimals; }
    void setLimit(double limit) { limit_ = limit; }

    State validate(QString& input, int& pos) const override;

private:
    int decimals_ = std::numeric_limits<int>::max();
    double limit_ = std::numeric_limits<double>::infinity();
};

// A whole number from bottom to top, written with or without a decimal mark
// and zeros ("1650", "1650.0"). A bare trailing mark is unfinished and is
// dropped when the field is left ("1650." becomes "1650"). Values out of
// range are Intermediate while they have no more digits than top.
class WholeFieldValidator : public QValidator {
    Q_OBJECT
public:
    WholeFieldValidator(int bottom, int top, QObject* parent = nullptr);

    State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;

private:
    int bottom_;
    int top_;
};
