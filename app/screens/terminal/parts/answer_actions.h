#pragma once

#include <QObject>
#include <QPointer>

class AnswerSeats;
class KeyMap;
class TerminalFocus;
class TerminalProvider;
class TerminalView;

// Acting on the host's answers: a tapped code (or one chosen with Alt+Up and
// Alt+Down and Enter) places its entry behind the prompt without sending it,
// on a fresh prompt line when text is typed there; a Shift+tapped element
// number goes in at the cursor. The seats a class sells are the area's.
class AnswerActions : public QObject {
    Q_OBJECT

public:
    AnswerActions(TerminalProvider* model, TerminalView* view, KeyMap* keys, TerminalFocus* focus,
                  QObject* parent);

    AnswerSeats* seats() const { return m_seats; }

private:
    void place(const QString& entry);

    QPointer<TerminalProvider> m_model;
    TerminalView* m_view;
    TerminalFocus* m_focus;
    AnswerSeats* m_seats;
};
