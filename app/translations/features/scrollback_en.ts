<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>ScrollbackSection</name>
    <message>
        <source>回滚行数</source>
        <translation>Scrollback lines</translation>
    </message>
</context>
<context>
    <name>TerminalProvider</name>
    <message>
        <source>较早的输出已移出回滚区</source>
        <translation>Older output has left the scrollback</translation>
    </message>
</context>
</TS>
