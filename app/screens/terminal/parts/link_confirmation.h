#pragma once

#include <QCoreApplication>
#include <QCoroTask>
#include <QPointer>
#include <QString>

class QWidget;

// The question asked before a link that may lie is opened: it shows the real
// target (its host in punycode) with "打开" and "取消"; Cancel is the default
// and Esc cancels.
class LinkConfirmation {
    Q_DECLARE_TR_FUNCTIONS(LinkConfirmation)

public:
    static inline const QString objectName = QStringLiteral("linkConfirmation");

    // True when the operator chose to open `target`; false on Cancel, Esc or
    // when `parent` goes away meanwhile.
    static QCoro::Task<bool> ask(QPointer<QWidget> parent, QString target);
};
