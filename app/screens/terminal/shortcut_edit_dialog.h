#pragma once

#include <QWidget>
#include <optional>

class QLineEdit;

// The form of the add/edit shortcut dialog: display name and command, with
// "取消" and "保存".
class ShortcutEditDialog : public QWidget {
    Q_OBJECT

public:
    ShortcutEditDialog(std::optional<qsizetype> editIndex, const QString& label, const QString& cmd,
                       QWidget* parent = nullptr);

    std::optional<qsizetype> editIndex() const { return m_editIndex; }
    QLineEdit* labelController() const { return m_labelController; }
    QLineEdit* cmdController() const { return m_cmdController; }
    // "新增快捷指令" or "编辑快捷指令".
    QString title() const;

signals:
    // "保存" was pressed (or Enter in a field); the owner decides.
    void saveRequested();

private:
    std::optional<qsizetype> m_editIndex;
    QLineEdit* m_labelController = nullptr;
    QLineEdit* m_cmdController = nullptr;
};
