<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>AccountManagerDialog</name>
    <message>
        <source>已存账户</source>
        <translation>Saved accounts</translation>
    </message>
    <message>
        <source>快速连接</source>
        <translation>Quick connect</translation>
    </message>
    <message>
        <source>账户名称*</source>
        <translation>Account name*</translation>
    </message>
    <message>
        <source>连接</source>
        <translation>Connect</translation>
    </message>
    <message>
        <source>编辑</source>
        <translation>Edit</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>暂无保存的账户</source>
        <translation>No saved accounts</translation>
    </message>
    <message>
        <source>使用快速连接立即连接</source>
        <translation>Use quick connect to connect now</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>立即连接</source>
        <translation>Connect now</translation>
    </message>
    <message>
        <source>新建账户</source>
        <translation>New account</translation>
    </message>
</context>
<context>
    <name>AccountManagerDialogState</name>
    <message>
        <source>例如：生产环境</source>
        <translation>e.g. Production</translation>
    </message>
    <message>
        <source>IP 地址或域名</source>
        <translation>IP address or domain name</translation>
    </message>
    <message>
        <source>主机*</source>
        <translation>Host*</translation>
    </message>
    <message>
        <source>端口*</source>
        <translation>Port*</translation>
    </message>
    <message>
        <source>ORVEX 用户名*</source>
        <translation>ORVEX user name*</translation>
    </message>
    <message>
        <source>ORVEX 密码</source>
        <translation>ORVEX password</translation>
    </message>
    <message>
        <source>使用 SSL/TLS</source>
        <translation>Use SSL/TLS</translation>
    </message>
    <message>
        <source>请输入主机和用户名</source>
        <translation>Enter the host and the user name</translation>
    </message>
    <message>
        <source>请填写所有必填项</source>
        <translation>Fill in every required field</translation>
    </message>
    <message>
        <source>账户已保存</source>
        <translation>Account saved</translation>
    </message>
</context>
<context>
    <name>AppBar</name>
    <message>
        <source>等待返回的命令：
</source>
        <translation>Commands waiting for their answers:
</translation>
    </message>
    <message>
        <source>执行中 %1</source>
        <translation>Running %1</translation>
    </message>
</context>
<context>
    <name>FindBar</name>
    <message>
        <source>查找</source>
        <translation>Find</translation>
    </message>
    <message>
        <source>区分大小写</source>
        <translation>Match case</translation>
    </message>
</context>
<context>
    <name>FirstRunHint</name>
    <message>
        <source>尚未连接主机</source>
        <translation>Not connected to a host</translation>
    </message>
    <message>
        <source>点击右上角的账户按钮（%1）添加账户并连接</source>
        <translation>Use the account button at the top right (%1) to add an account and connect</translation>
    </message>
    <message>
        <source>本地模拟器的演示账户：用户名 demo，密码 demo123（模拟器的默认值）</source>
        <translation>Demo account of the local simulator: user demo, password demo123 (the simulator&apos;s default)</translation>
    </message>
</context>
<context>
    <name>HistorySheet</name>
    <message>
        <source>历史记录</source>
        <translation>History</translation>
    </message>
    <message>
        <source>清空</source>
        <translation>Clear</translation>
    </message>
</context>
<context>
    <name>KeyMap</name>
    <message>
        <source>快捷指令 %1</source>
        <translation>Shortcut %1</translation>
    </message>
    <message>
        <source>复制</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>粘贴</source>
        <translation>Paste</translation>
    </message>
    <message>
        <source>全选</source>
        <translation>Select all</translation>
    </message>
    <message>
        <source>查找</source>
        <translation>Find</translation>
    </message>
    <message>
        <source>下一个</source>
        <translation>Next</translation>
    </message>
    <message>
        <source>上一个</source>
        <translation>Previous</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>保存屏幕</source>
        <translation>Save screen</translation>
    </message>
    <message>
        <source>打印</source>
        <translation>Print</translation>
    </message>
    <message>
        <source>历史</source>
        <translation>History</translation>
    </message>
    <message>
        <source>快捷</source>
        <translation>Shortcuts</translation>
    </message>
    <message>
        <source>AI 设置</source>
        <translation>AI settings</translation>
    </message>
    <message>
        <source>首选项</source>
        <translation>Preferences</translation>
    </message>
    <message>
        <source>账户管理</source>
        <translation>Accounts</translation>
    </message>
    <message>
        <source>放大字体</source>
        <translation>Larger text</translation>
    </message>
    <message>
        <source>缩小字体</source>
        <translation>Smaller text</translation>
    </message>
    <message>
        <source>默认字体大小</source>
        <translation>Default text size</translation>
    </message>
    <message>
        <source>清屏</source>
        <translation>Clear screen</translation>
    </message>
    <message>
        <source>新提示符</source>
        <translation>New prompt</translation>
    </message>
    <message>
        <source>换行</source>
        <translation>New line</translation>
    </message>
    <message>
        <source>发送</source>
        <translation>Send</translation>
    </message>
</context>
<context>
    <name>LineSubmit</name>
    <message>
        <source>该行命令正在执行，请等待返回</source>
        <translation>This line&apos;s command is running; wait for its answer</translation>
    </message>
    <message>
        <source>请先在设置中配置 LLM</source>
        <translation>Set up the language model in the settings first</translation>
    </message>
</context>
<context>
    <name>LlmPreset</name>
    <message>
        <source>智谱GLM</source>
        <translation>Zhipu GLM</translation>
    </message>
    <message>
        <source>通义千问</source>
        <translation>Qwen (Tongyi)</translation>
    </message>
    <message>
        <source>月之暗面Kimi</source>
        <translation>Moonshot Kimi</translation>
    </message>
    <message>
        <source>零一万物</source>
        <translation>01.AI (Yi)</translation>
    </message>
    <message>
        <source>Claude (原生)</source>
        <translation>Claude (native)</translation>
    </message>
    <message>
        <source>Google Gemini (原生)</source>
        <translation>Google Gemini (native)</translation>
    </message>
    <message>
        <source>硅基流动</source>
        <translation>SiliconFlow</translation>
    </message>
    <message>
        <source>百度千帆</source>
        <translation>Baidu Qianfan</translation>
    </message>
    <message>
        <source>Ollama本地</source>
        <translation>Ollama (local)</translation>
    </message>
</context>
<context>
    <name>NetworkProxy</name>
    <message>
        <source>代理服务器拒绝了身份验证</source>
        <translation>The proxy server refused authentication</translation>
    </message>
</context>
<context>
    <name>ProxySection</name>
    <message>
        <source>网络代理</source>
        <translation>Network proxy</translation>
    </message>
    <message>
        <source>代理方式</source>
        <translation>Proxy mode</translation>
    </message>
    <message>
        <source>使用系统代理设置</source>
        <translation>Use the system&apos;s proxy settings</translation>
    </message>
    <message>
        <source>不使用代理</source>
        <translation>No proxy</translation>
    </message>
    <message>
        <source>手动设置代理</source>
        <translation>Manual proxy</translation>
    </message>
    <message>
        <source>代理服务器</source>
        <translation>Proxy server</translation>
    </message>
    <message>
        <source>端口</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>用户名（可选）</source>
        <translation>User name (optional)</translation>
    </message>
    <message>
        <source>密码（可选）</source>
        <translation>Password (optional)</translation>
    </message>
</context>
<context>
    <name>ScreenBars</name>
    <message>
        <source>已连接</source>
        <translation>Connected</translation>
    </message>
    <message>
        <source>未连接</source>
        <translation>Not connected</translation>
    </message>
    <message>
        <source>配置AI</source>
        <translation>Set up AI</translation>
    </message>
    <message>
        <source>断开</source>
        <translation>Disconnect</translation>
    </message>
    <message>
        <source>连接</source>
        <translation>Connect</translation>
    </message>
    <message>
        <source>AI发送</source>
        <translation>AI send</translation>
    </message>
</context>
<context>
    <name>ScreenSave</name>
    <message>
        <source>保存屏幕</source>
        <translation>Save screen</translation>
    </message>
    <message>
        <source>文本文件 (*.txt);;所有文件 (*)</source>
        <translation>Text files (*.txt);;All files (*)</translation>
    </message>
    <message>
        <source>保存失败：%1</source>
        <translation>Save failed: %1</translation>
    </message>
    <message>
        <source>已保存到 %1</source>
        <translation>Saved to %1</translation>
    </message>
</context>
<context>
    <name>ScreenSheets</name>
    <message>
        <source>暂无历史记录</source>
        <translation>No history yet</translation>
    </message>
    <message>
        <source>账户管理</source>
        <translation>Accounts</translation>
    </message>
</context>
<context>
    <name>SelectionClipboard</name>
    <message>
        <source>已复制选中内容</source>
        <translation>Selection copied</translation>
    </message>
</context>
<context>
    <name>SettingsScreen</name>
    <message>
        <source>返回</source>
        <translation>Back</translation>
    </message>
    <message>
        <source>AI 设置</source>
        <translation>AI settings</translation>
    </message>
    <message>
        <source>预设服务商</source>
        <translation>Preset providers</translation>
    </message>
    <message>
        <source>手动配置</source>
        <translation>Manual settings</translation>
    </message>
    <message>
        <source>Base URL*</source>
        <translation>Base URL*</translation>
    </message>
    <message>
        <source>API Key*</source>
        <translation>API Key*</translation>
    </message>
    <message>
        <source>Model*</source>
        <translation>Model*</translation>
    </message>
    <message>
        <source>测试连接</source>
        <translation>Test connection</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>界面语言 / Language</source>
        <translation>Language / 界面语言</translation>
    </message>
    <message>
        <source>执行前确认</source>
        <translation>Confirm before running</translation>
    </message>
    <message>
        <source>助手给出的命令逐条放到提示符后，可修改，回车执行后放下一条；Esc 放弃其余命令。</source>
        <translation>The assistant&apos;s commands are placed one at a time behind the prompt, where you can edit them; Enter runs one and places the next; Esc drops the rest.</translation>
    </message>
</context>
<context>
    <name>SettingsScreenState</name>
    <message>
        <source>请填写代理服务器的地址和端口</source>
        <translation>Enter the proxy server&apos;s address and port</translation>
    </message>
    <message>
        <source>地址可达，但 API Key 无效</source>
        <translation>The address answers, but the API key is not valid</translation>
    </message>
    <message>
        <source>连接失败 (HTTP %1)</source>
        <translation>Connection failed (HTTP %1)</translation>
    </message>
    <message>
        <source>请先输入服务地址</source>
        <translation>Enter the service address first</translation>
    </message>
    <message>
        <source>连接失败: </source>
        <translation>Connection failed: </translation>
    </message>
    <message>
        <source>请填写所有必填项</source>
        <translation>Fill in every required field</translation>
    </message>
    <message>
        <source>配置已保存</source>
        <translation>Settings saved</translation>
    </message>
    <message>
        <source>界面语言无法保存</source>
        <translation>The interface language could not be saved</translation>
    </message>
    <message>
        <source>界面语言将在下次启动时切换</source>
        <translation>The interface language changes at the next start</translation>
    </message>
    <message>
        <source>连接成功！</source>
        <translation>Connected!</translation>
    </message>
</context>
<context>
    <name>ShortcutEditDialog</name>
    <message>
        <source>显示名称</source>
        <translation>Label</translation>
    </message>
    <message>
        <source>例如：IG (清屏)</source>
        <translation>e.g. IG (clear)</translation>
    </message>
    <message>
        <source>指令内容</source>
        <translation>Command</translation>
    </message>
    <message>
        <source>例如：IG</source>
        <translation>e.g. IG</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>编辑快捷指令</source>
        <translation>Edit shortcut</translation>
    </message>
    <message>
        <source>新增快捷指令</source>
        <translation>New shortcut</translation>
    </message>
</context>
<context>
    <name>ShortcutSheet</name>
    <message>
        <source>快捷指令</source>
        <translation>Shortcuts</translation>
    </message>
    <message>
        <source>新增</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>完成</source>
        <translation>Done</translation>
    </message>
    <message>
        <source>编辑</source>
        <translation>Edit</translation>
    </message>
    <message>
        <source>恢复默认</source>
        <translation>Restore defaults</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>暂无快捷指令</source>
        <translation>No shortcuts</translation>
    </message>
</context>
<context>
    <name>TerminalProvider</name>
    <message>
        <source>系统凭据存储不可用：密码和 API Key 仅在本次运行中保留，未写入磁盘。</source>
        <translation>The system credential store is not available: passwords and the API key are kept for this run only and were not written to disk.</translation>
    </message>
    <message>
        <source>设置无法保存到磁盘，本次更改仅在本次运行中有效。</source>
        <translation>The settings could not be saved to disk; these changes last for this run only.</translation>
    </message>
    <message>
        <source>CP (清屏)</source>
        <translation>CP (clear screen)</translation>
    </message>
    <message>
        <source>IG (忽略)</source>
        <translation>IG (ignore)</translation>
    </message>
    <message>
        <source>DA (显示地址)</source>
        <translation>DA (display address)</translation>
    </message>
    <message>
        <source>QTE (查询票价)</source>
        <translation>QTE (fare quote)</translation>
    </message>
    <message>
        <source>PN (下页)</source>
        <translation>PN (next page)</translation>
    </message>
    <message>
        <source>MD (翻页)</source>
        <translation>MD (page down)</translation>
    </message>
    <message>
        <source>XE (取消)</source>
        <translation>XE (cancel)</translation>
    </message>
</context>
<context>
    <name>TerminalView</name>
    <message>
        <source>终端</source>
        <translation>Terminal</translation>
    </message>
</context>
</TS>
