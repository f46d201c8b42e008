#pragma once

#include <QObject>

class TerminalProvider;

// The seats a tapped class code sells ("人数", 1 to 9, default 1), one value
// for each work area: it lives beside the area's session model, so the
// window's toolbar shows and sets that of the area in front.
class AnswerSeats : public QObject {
    Q_OBJECT

public:
    static constexpr int minimum = 1;
    static constexpr int maximum = 9;

    // The value of `model`'s area, made on first use; null for no model.
    static AnswerSeats* of(TerminalProvider* model);

    int value() const { return m_value; }
    // Clamped to 1 to 9.
    void setValue(int seats);

signals:
    void changed(int seats);

private:
    explicit AnswerSeats(TerminalProvider* model);

    int m_value = minimum;
};
