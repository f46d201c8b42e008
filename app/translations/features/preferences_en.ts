<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>PreferencesDialog</name>
    <message>
        <source>首选项</source>
        <translation>Preferences</translation>
    </message>
    <message>
        <source>网络</source>
        <translation>Network</translation>
    </message>
    <message>
        <source>会话日志</source>
        <translation>Session log</translation>
    </message>
    <message>
        <source>屏幕</source>
        <translation>Screen</translation>
    </message>
    <message>
        <source>语言</source>
        <translation>Language</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>应用</source>
        <translation>Apply</translation>
    </message>
    <message>
        <source>界面语言 / Language</source>
        <translation>Language / 界面语言</translation>
    </message>
    <message>
        <source>界面语言将在下次启动时切换</source>
        <translation>The interface language changes at the next start</translation>
    </message>
</context>
<context>
    <name>PreferencesState</name>
    <message>
        <source>请填写代理服务器的地址和端口</source>
        <translation>Enter the proxy server&apos;s address and port</translation>
    </message>
    <message>
        <source>代理设置无法保存</source>
        <translation>The proxy settings could not be saved</translation>
    </message>
    <message>
        <source>会话日志设置无法保存</source>
        <translation>The session log settings could not be saved</translation>
    </message>
    <message>
        <source>界面语言无法保存</source>
        <translation>The interface language could not be saved</translation>
    </message>
    <message>
        <source>界面语言将在下次启动时切换</source>
        <translation>The interface language changes at the next start</translation>
    </message>
</context>
</TS>
