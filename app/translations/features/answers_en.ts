<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>LinkConfirmation</name>
    <message>
        <source>打开链接</source>
        <translation>Open link</translation>
    </message>
    <message>
        <source>这个链接显示的文字与它实际打开的地址不符，或者地址含有需要留意的部分。它将打开：</source>
        <translation>The text of this link does not match the address it opens, or the address has a part to look at closely. It will open:</translation>
    </message>
    <message>
        <source>打开</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>AnswerRules</name>
    <message>
        <source>舱位 %1，%2 座，订座</source>
        <translation>Class %1, %2 seats, sell</translation>
    </message>
    <message>
        <source>记录 %1，提取</source>
        <translation>Record %1, retrieve</translation>
    </message>
    <message>
        <source>第 %1 项，取消</source>
        <translation>Element %1, cancel</translation>
    </message>
    <message>
        <source>%1 舱：9 座或以上</source>
        <translation>Class %1: 9 seats or more</translation>
    </message>
    <message>
        <source>%1 舱：无座</source>
        <translation>Class %1: no seats</translation>
    </message>
    <message>
        <source>%1 舱：%2 座</source>
        <translation>Class %1: %2 seats</translation>
    </message>
</context>
<context>
    <name>KeyMap</name>
    <message>
        <source>上一个代码</source>
        <translation>Previous code</translation>
    </message>
    <message>
        <source>下一个代码</source>
        <translation>Next code</translation>
    </message>
</context>
<context>
    <name>Toolbar</name>
    <message>
        <source>人数</source>
        <translation>Seats</translation>
    </message>
    <message>
        <source>点击舱位代码订座时的人数（1 到 9）</source>
        <translation>Seats sold by a click on a class code (1 to 9)</translation>
    </message>
</context>
<context>
    <name>FirstRunHint</name>
    <message>
        <source>连接后，点击回答中的舱位代码、记录编号或项号，指令就放在提示符后等您按回车</source>
        <translation>Once connected, click a class code, record locator or element number in an answer: its entry is placed behind the prompt and waits for Enter</translation>
    </message>
</context>
</TS>
