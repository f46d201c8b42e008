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
</TS>
