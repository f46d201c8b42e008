<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>ScreenDocument</name>
    <message>
        <source>无</source>
        <translation>none</translation>
    </message>
    <message>
        <source>未连接</source>
        <translation>not connected</translation>
    </message>
    <message>
        <source>账户：%1    会话：%2    打印时间：%3</source>
        <translation>Account: %1    Session: %2    Printed: %3</translation>
    </message>
    <message>
        <source>第 %1 页，共 %2 页</source>
        <translation>Page %1 of %2</translation>
    </message>
</context>
<context>
    <name>ScreenPrint</name>
    <message>
        <source>打印预览</source>
        <translation>Print preview</translation>
    </message>
</context>
<context>
    <name>SessionLogNotice</name>
    <message>
        <source>会话日志无法写入：%1</source>
        <translation>The session log cannot be written: %1</translation>
    </message>
</context>
<context>
    <name>SessionLogSection</name>
    <message>
        <source>会话日志</source>
        <translation>Session log</translation>
    </message>
    <message>
        <source>记录会话日志</source>
        <translation>Keep a session log</translation>
    </message>
    <message>
        <source>每天一个文件，记录发送的命令（含工作区和账户）、写入屏幕的回答、AI 请求和回答、连接和断开，每条带本地时间。不记录密码、API Key 和随 AI 请求发送的屏幕内容。</source>
        <translation>One file a day with the commands sent (with their work area and account), the answers as written into the screen, the assistant&apos;s requests and replies, connects and disconnects, each with its local time. Passwords, the API key and the screen text sent with an assistant request are never written.</translation>
    </message>
    <message>
        <source>保留天数（更早的日志在启动时和每天删除）</source>
        <translation>Days kept (older logs are removed at start and daily)</translation>
    </message>
    <message>
        <source>打开日志文件夹</source>
        <translation>Open the log folder</translation>
    </message>
</context>
<context>
    <name>SessionLogWriter</name>
    <message>
        <source>无法创建文件夹 %1</source>
        <translation>Cannot create the folder %1</translation>
    </message>
</context>
</TS>
