#pragma once

#include <QWidget>

class QSpinBox;

// The "回滚行数" row: how many lines the screen keeps. Shows what it is
// given and reports each edit; applying it is its owner's.
class ScrollbackSection : public QWidget {
    Q_OBJECT

public:
    explicit ScrollbackSection(QWidget* parent = nullptr);

    // Shows `lines` (within the range) without reporting it as an edit.
    void showLines(qsizetype lines);
    qsizetype lines() const;

signals:
    void edited(qsizetype lines);

private:
    QSpinBox* m_lines = nullptr;
};
