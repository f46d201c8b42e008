#pragma once

#include <QCoreApplication>
#include <QString>

// The desk's notices for the screens, in the interface language at the time
// they are given (translated where the session model gave them before).
namespace desk_warnings {

inline QString credentialsUnavailable() {
    return QCoreApplication::translate(
        "TerminalProvider", "系统凭据存储不可用：密码和 API Key 仅在本次运行中保留，未写入磁盘。");
}

inline QString notSaved() {
    return QCoreApplication::translate("TerminalProvider",
                                       "设置无法保存到磁盘，本次更改仅在本次运行中有效。");
}

} // namespace desk_warnings
