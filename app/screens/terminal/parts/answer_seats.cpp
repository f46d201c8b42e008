/*
 * Keeps one seat count per session model as a direct child found by its type, so repeated lookups
 * share it and it is destroyed with the model; `changed` is emitted only when the clamped value
 * differs.
 */
#include "screens/terminal/parts/answer_seats.h"

#include <algorithm>

#include "providers/terminal_provider.h"

AnswerSeats::AnswerSeats(TerminalProvider* model) : QObject(model) {
    setObjectName(QStringLiteral("answerSeats"));
}

AnswerSeats* AnswerSeats::of(TerminalProvider* model) {
    if (!model)
        return nullptr;
    if (auto* seats = model->findChild<AnswerSeats*>(QString(), Qt::FindDirectChildrenOnly))
        return seats;
    return new AnswerSeats(model);
}

void AnswerSeats::setValue(int seats) {
    seats = std::clamp(seats, minimum, maximum);
    if (seats == m_value)
        return;
    m_value = seats;
    emit changed(seats);
}
