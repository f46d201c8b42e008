<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>AreaBar</name>
    <message>
        <source>有新输出</source>
        <translation>new output</translation>
    </message>
    <message>
        <source>工作区域</source>
        <translation>Work areas</translation>
    </message>
    <message>
        <source>区域名称</source>
        <translation>Area name</translation>
    </message>
    <message>
        <source>颜色</source>
        <translation>Colour</translation>
    </message>
    <message>
        <source>无</source>
        <translation>None</translation>
    </message>
</context>
<context>
    <name>AreaKeyMap</name>
    <message>
        <source>区域 %1</source>
        <translation>Area %1</translation>
    </message>
    <message>
        <source>新建区域</source>
        <translation>New area</translation>
    </message>
    <message>
        <source>关闭区域</source>
        <translation>Close area</translation>
    </message>
    <message>
        <source>下一个区域</source>
        <translation>Next area</translation>
    </message>
    <message>
        <source>上一个区域</source>
        <translation>Previous area</translation>
    </message>
    <message>
        <source>区域左移</source>
        <translation>Move area left</translation>
    </message>
    <message>
        <source>区域右移</source>
        <translation>Move area right</translation>
    </message>
    <message>
        <source>分屏</source>
        <translation>Split</translation>
    </message>
    <message>
        <source>左右分屏</source>
        <translation>Split left and right</translation>
    </message>
    <message>
        <source>上下分屏</source>
        <translation>Split top and bottom</translation>
    </message>
    <message>
        <source>取消分屏</source>
        <translation>Unsplit</translation>
    </message>
    <message>
        <source>重命名区域</source>
        <translation>Rename area</translation>
    </message>
</context>
<context>
    <name>AreaPalette</name>
    <message>
        <source>青色</source>
        <translation>Cyan</translation>
    </message>
    <message>
        <source>黄色</source>
        <translation>Yellow</translation>
    </message>
    <message>
        <source>橙色</source>
        <translation>Orange</translation>
    </message>
    <message>
        <source>粉色</source>
        <translation>Pink</translation>
    </message>
    <message>
        <source>蓝色</source>
        <translation>Blue</translation>
    </message>
    <message>
        <source>紫色</source>
        <translation>Purple</translation>
    </message>
</context>
<context>
    <name>WorkAreas</name>
    <message>
        <source>未连接</source>
        <translation>Not connected</translation>
    </message>
    <message>
        <source>已连接</source>
        <translation>Connected</translation>
    </message>
    <message>
        <source>%1 条指令等待应答</source>
        <translation>%1 commands waiting for an answer</translation>
    </message>
    <message>
        <source>区域 %1：%2</source>
        <translation>Area %1: %2</translation>
    </message>
    <message>
        <source>区域 %1：%2，%3</source>
        <translation>Area %1: %2, %3</translation>
    </message>
    <message>
        <source>，有新输出</source>
        <translation>, new output</translation>
    </message>
</context>
<context>
    <name>ScreenBars</name>
    <message>
        <source>更多</source>
        <translation>More</translation>
    </message>
</context>
</TS>
