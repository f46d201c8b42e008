<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>NetworkProxy</name>
    <message>
        <source>代理服务器无法连接: %1</source>
        <translation>Cannot connect to the proxy server: %1</translation>
    </message>
</context>
<context>
    <name>http</name>
    <message>
        <source>明文 http:// 只允许用于本机地址: %1</source>
        <translation>Plain http:// is allowed only for this machine&apos;s own addresses: %1</translation>
    </message>
</context>
</TS>
