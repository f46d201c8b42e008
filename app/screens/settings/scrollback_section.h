#pragma once

#include <QPointer>
#include <QWidget>

class QSpinBox;
class TerminalProvider;

// The settings page's "回滚行数" row: how many lines the screen keeps. Shows
// the limit the session model keeps and applies each change to it at once
// (and stores it).
class ScrollbackSection : public QWidget {
    Q_OBJECT

public:
    explicit ScrollbackSection(TerminalProvider* model, QWidget* parent = nullptr);

    qsizetype lines() const;

private:
    void showStored();

    QPointer<TerminalProvider> m_model;
    QSpinBox* m_lines = nullptr;
};
