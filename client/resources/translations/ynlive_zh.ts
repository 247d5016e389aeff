<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>QObject</name>
    <message><source>VU Zedu</source><translation>Lanshu教育直播系统</translation></message>
    <message><source>try student</source><translation>试用学员</translation></message>
    <message><source>visitor</source><translation>游客</translation></message>
    <message><source>admin</source><translation>管理员</translation></message>
    <message><source>class admin</source><translation>班主任</translation></message>
    <message><source>dean</source><translation>院长</translation></message>
    <message><source>group leader</source><translation>组长</translation></message>
    <message><source>student</source><translation>VIP学员</translation></message>
    <message><source>teacher</source><translation>老师</translation></message>
    <message><source>sales</source><translation>推广员</translation></message>
    <message><source>master</source><translation>版主</translation></message>
    <message><source>super admin</source><translation>超级管理员</translation></message>
    <message><source>super vip</source><translation>超级VIP学员</translation></message>
    <message><source>class leader</source><translation>班长</translation></message>
    <message><source>agency</source><translation>代理</translation></message>
    <message><source>assistant</source><translation>助教</translation></message>
    <message><source>male</source><translation>男</translation></message>
    <message><source>female</source><translation>女</translation></message>
    <message><source>unknow</source><translation>保密</translation></message>
    <message><source>today</source><translation>今天</translation></message>
    <message><source>tomorrow</source><translation>明天</translation></message>
    <message><source>are you sure to exit?</source><translation>您确认要退出吗？</translation></message>
    <message><source>confirm</source><translation>确认</translation></message>
    <message><source>cancel</source><translation>取消</translation></message>
    <message><source>close</source><translation>关闭</translation></message>
    <message><source>Close</source><translation>关闭</translation></message>
    <message><source>agree</source><translation>同意</translation></message>
    <message><source>refuse</source><translation>拒绝</translation></message>
    <message><source>Tip</source><translation>提示</translation></message>
    <message><source>I know</source><translation>我知道了</translation></message>
    <message><source>Reminder</source><translation>温馨提示</translation></message>
    <message><source>enter room</source><translation>进入教室</translation></message>
    <message><source>you input pass is error!</source><translation>您输入的账号或密码有误！</translation></message>
    <message><source>You have opened a live window</source><translation>您已经打开一个直播窗口</translation></message>
    <message><source>[Administrator]</source><translation>[管理员]</translation></message>
    <message><source>[dean]</source><translation>[院长]</translation></message>
    <message><source>[VIPstudent]</source><translation>[VIP学员]</translation></message>
    <message><source>[teacher]</source><translation>[老师]</translation></message>
    <message><source>[SVIPstudent]</source><translation>[SVIP学员]</translation></message>
    <message><source>[Assistant]</source><translation>[助教]</translation></message>
    <message><source>System Tips: Teacher</source><translation>系统提示：老师</translation></message>
    <message><source>enable</source><translation>开启</translation></message>
    <message><source>HandUp Mode</source><translation>了上麦举手模式</translation></message>
    <message><source>System Tips:You have applied for a speech, please be patient.</source><translation>系统:您已举手申请上麦发言,请耐心等待老师的响应.</translation></message>
    <message><source>Welcome</source><translation>欢迎</translation></message>
    <message><source>enter class room to stday</source><translation>进入直播间学习</translation></message>
    <message><source>reward to</source><translation>打赏了</translation></message>
    <message><source>RMB</source><translation>元</translation></message>
    <message><source>[AppendFriend]</source><translation>好友申请</translation></message>
    <message><source>[ResponseAppendFriend]</source><translation>系统消息</translation></message>
</context>
</TS>
