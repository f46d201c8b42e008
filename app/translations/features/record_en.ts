<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>ItineraryPrint</name>
    <message>
        <source>打印预览</source>
        <translation>Print preview</translation>
    </message>
</context>
<context>
    <name>KeyMap</name>
    <message>
        <source>记录面板</source>
        <translation>Record panel</translation>
    </message>
    <message>
        <source>切换终端与记录面板</source>
        <translation>Switch between terminal and record panel</translation>
    </message>
</context>
<context>
    <name>RecentRecordsModel</name>
    <message>
        <source>提取 %1 (RT %1)</source>
        <translation>Retrieve %1 (RT %1)</translation>
    </message>
</context>
<context>
    <name>RecordPanel</name>
    <message>
        <source>记录面板</source>
        <translation>Record panel</translation>
    </message>
    <message>
        <source>未刷新</source>
        <translation>Not refreshed</translation>
    </message>
    <message>
        <source>此后的指令可能已改动记录；重新提取可看到最新内容</source>
        <translation>An entry since may have changed the record; retrieve it again to see it as it stands</translation>
    </message>
    <message>
        <source>重新提取</source>
        <translation>Retrieve again</translation>
    </message>
    <message>
        <source>取消所选项</source>
        <translation>Cancel the selected element</translation>
    </message>
    <message>
        <source>复制记录编号</source>
        <translation>Copy the record locator</translation>
    </message>
    <message>
        <source>复制行程单</source>
        <translation>Copy itinerary</translation>
    </message>
    <message>
        <source>打印行程单</source>
        <translation>Print itinerary</translation>
    </message>
    <message>
        <source>订座记录</source>
        <translation>Booking record</translation>
    </message>
    <message>
        <source>最近的记录</source>
        <translation>Recent records</translation>
    </message>
    <message>
        <source>无记录</source>
        <translation>No record</translation>
    </message>
    <message>
        <source>新记录</source>
        <translation>New record</translation>
    </message>
    <message>
        <source>记录已更新</source>
        <translation>Record updated</translation>
    </message>
</context>
<context>
    <name>RecordTreeModel</name>
    <message>
        <source>旅客</source>
        <translation>Passengers</translation>
    </message>
    <message>
        <source>航段</source>
        <translation>Segments</translation>
    </message>
    <message>
        <source>联系方式</source>
        <translation>Contacts</translation>
    </message>
    <message>
        <source>出票时限</source>
        <translation>Ticketing time limit</translation>
    </message>
    <message>
        <source>证件</source>
        <translation>Identity documents</translation>
    </message>
    <message>
        <source>备注</source>
        <translation>Remarks</translation>
    </message>
    <message>
        <source>运价</source>
        <translation>Fares</translation>
    </message>
    <message>
        <source>营业部</source>
        <translation>Office</translation>
    </message>
    <message>
        <source>其他</source>
        <translation>Other</translation>
    </message>
    <message>
        <source>（出票时限不足 2 小时）</source>
        <translation> (time limit within 2 hours)</translation>
    </message>
</context>
</TS>
