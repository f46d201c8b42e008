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
</TS>
