<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>CYNChatWindowCenterWidget</name>
    <message><source>the other side is not online, may not be able to reply immediately</source><translation>对方不在线,可能无法立即回复</translation></message>
    <message><source>resend!</source><translation>重新发送!</translation></message>
    <message><source>Above is the historical news</source><translation>以上是历史消息</translation></message>
    <message><source>Clear Screen</source><translation>清屏</translation></message>
    <message><source>Save As</source><translation>另存为</translation></message>
    <message><source>Html File</source><translation>Html文件</translation></message>
    <message><source>All File</source><translation>全部文件</translation></message>
</context>
<context>
    <name>CYNChatWindowBottomWidget</name>
    <message><source>press enter to send msg</source><translation>按Enter键发送消息</translation></message>
    <message><source>press ctrl + enter to send msg</source><translation>按Ctrl+Enter键发送消息</translation></message>
    <message><source>screen shot hide current window</source><translation>截屏隐藏当前窗口</translation></message>
    <message><source>screen shot</source><translation>截屏</translation></message>
    <message><source>send</source><translation>发送</translation></message>
    <message><source>send message</source><translation>发送消息</translation></message>
    <message><source>Send the contents can not be empty</source><translation>发送内容不能为空</translation></message>
    <message><source>Cut</source><translation>剪切</translation></message>
    <message><source>Copy</source><translation>复制</translation></message>
    <message><source>Paste</source><translation>粘贴</translation></message>
</context>
<context>
    <name>CYNChatWindowTopWidget</name>
    <message><source>shield message</source><translation>屏蔽消息</translation></message>
    <message><source>add friend</source><translation>加好友</translation></message>
    <message><source>close</source><translation>关闭</translation></message>
    <message><source>minisize</source><translation>最小化</translation></message>
    <message><source>restore</source><translation>恢复</translation></message>
    <message><source>maximize</source><translation>最大化</translation></message>
</context>
<context>
    <name>CYnChatWindowLeftUserView</name>
    <message><source>Close</source><translation>关闭</translation></message>
</context>
<context>
    <name>CYnChatWindowRightLiveView</name>
    <message><source>his mgr live</source><translation>他的主讲课</translation></message>
    <message><source>his sign live</source><translation>他报名的直播课</translation></message>
    <message><source>recommend live</source><translation>推荐课程</translation></message>
</context>
<context>
    <name>CYNChatWindowMergeWidget</name>
    <message><source>Select Picture</source><translation>选择图片</translation></message>
    <message><source>JPEG Files</source><translation>JPEG文件</translation></message>
</context>
<context>
    <name>CYNChatWindowPrivate</name>
    <message><source>You have more than one session,are you sure to exit?</source><translation>是否关闭所有对话窗口?</translation></message>
</context>
<context>
    <name>QObject</name>
    <message><source>VU Zedu</source><translation>Lanshu教育直播系统</translation></message>
    <message><source>try student</source><translation>试用学员</translation></message>
    <message><source>visitor</source><translation>游客</translation></message>
    <message><source>Area</source><translation>区域</translation></message>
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
<!-- Login, settings and tray windows -->
<context>
    <name>QObject</name>
    <message><source>Enter Your Account,Please!</source><translation>用户名/邮箱/手机</translation></message>
    <message><source>Enter Your Password,Please!</source><translation>密码</translation></message>
    <message><source>Enter Your Account,Try Again!</source><translation>请您输入账号后再登录!</translation></message>
    <message><source>Enter Passowrd,Try Again!</source><translation>请您输入密码后再登录!</translation></message>
    <message><source>Forget</source><translation>忘记密码</translation></message>
    <message><source>Remmber Password</source><translation>记住密码</translation></message>
    <message><source>Auto Login</source><translation>自动登录</translation></message>
    <message><source>No Account?</source><translation>还没账号?</translation></message>
    <message><source>Being Logined In</source><translation>登录中</translation></message>
    <message><source>Login</source><translation>登 录</translation></message>
    <message><source>Cancel Login</source><translation>取消登录</translation></message>
    <message><source>minisize</source><translation>最小化</translation></message>
    <message><source>Registered Account</source><translation>注册账号</translation></message>
    <message><source>New Message</source><translation>新消息</translation></message>
    <message><source>Ignore All</source><translation>忽略全部</translation></message>
    <message><source>Open All</source><translation>打开全部</translation></message>
    <message><source>Ignor</source><translation>忽略</translation></message>
    <message><source>system setting</source><translation>系统设置</translation></message>
    <message><source>AutoUpdate(Current Version:%1):</source><translation>软件更新(当前版本:%1)：</translation></message>
    <message><source>frame</source><translation>帧</translation></message>
    <message><source>high definition</source><translation>超高清</translation></message>
    <message><source>easy and smooth</source><translation>流畅</translation></message>
    <message><source>no mic devices</source><translation>没有麦克风设备</translation></message>
    <message><source>no player devices</source><translation>没有扬声器设备</translation></message>
    <message><source>no camera devices</source><translation>没有摄像头设备</translation></message>
    <message><source>Switch Account</source><translation>切换帐号</translation></message>
    <message><source>The launcher cannot be started: %1</source><translation>无法启动登录程序：%1</translation></message>
    <message><source>The client could not be started again: %1</source><translation>无法重新启动客户端：%1</translation></message>
</context>
<context>
    <name>CYnSettingForm</name>
    <message><source>close</source><translation>关闭</translation></message>
    <message><source>General Setting</source><translation>基本设置</translation></message>
    <message><source>Player Setting</source><translation>播放设置</translation></message>
    <message><source>generallabel</source><translation>基本设置</translation></message>
    <message><source>Auto Run When Windows Start</source><translation>开机自动启动程序</translation></message>
    <message><source>Set Main Window TopMost</source><translation>始终保持在其他窗口前端</translation></message>
    <message><source>Notice When Class Begin</source><translation>提前15分钟通知上课</translation></message>
    <message><source>Auto hide on the edge of the dock</source><translation>停靠桌面边缘时自动隐藏</translation></message>
    <message><source>When The Main Window Close:</source><translation>关闭主面板时：</translation></message>
    <message><source>Hide to Tray</source><translation>隐藏到任务栏通知区域,不退出程序</translation></message>
    <message><source>Quit</source><translation>退出程序</translation></message>
    <message><source>AutoUpdate:</source><translation>软件更新(当前版本:%1)：</translation></message>
    <message><source>Auto Download And Install</source><translation>自动下载并更新</translation></message>
    <message><source>Remind Me When has New</source><translation>有更新时提醒我</translation></message>
    <message><source>The frame rate is high, the picture is smooth</source><translation>帧率越高,直播画面越流畅</translation></message>
    <message><source>Frame Rate:</source><translation>帧率:</translation></message>
    <message><source>Clarity:</source><translation>清晰度:</translation></message>
    <message><source>Microphone Devices:</source><translation>麦克风设备:</translation></message>
    <message><source>Player Devices:</source><translation>扬声器设备:</translation></message>
    <message><source>Camera Devices:</source><translation>摄像头设备:</translation></message>
</context>
<context>
    <name>CYnDataBaseForm</name>
    <message><source>close</source><translation>关闭</translation></message>
    <message><source>user home</source><translation>个人中心</translation></message>
    <message><source>add friend</source><translation>加好友</translation></message>
    <message><source>user name:</source><translation>用户名:</translation></message>
    <message><source>remark:</source><translation>备注:</translation></message>
    <message><source>edit remark</source><translation>修改备注</translation></message>
    <message><source>UID:</source><translation>UID:</translation></message>
    <message><source>nick name:</source><translation>教室马甲:</translation></message>
    <message><source>name:</source><translation>姓名:</translation></message>
    <message><source>sex:</source><translation>性别:</translation></message>
    <message><source>teacher:</source><translation>我的班主任:</translation></message>
    <message><source>edit my data</source><translation>编辑个人信息</translation></message>
    <message><source>you can change name 3 times every month</source><translation>您每个月有3次修改机会</translation></message>
    <message><source>man</source><translation>男</translation></message>
    <message><source>woman</source><translation>女</translation></message>
    <message><source>secret</source><translation>保密</translation></message>
    <message><source>input teahcer&apos;s uid</source><translation>输入班主任UID</translation></message>
    <message><source>save data</source><translation>保存修改</translation></message>
    <message><source>cancel data</source><translation>放弃修改</translation></message>
</context>
<context>
    <name>CYnDataExtendForm</name>
    <message><source>close</source><translation>关闭</translation></message>
    <message><source>user home</source><translation>个人中心</translation></message>
    <message><source>add friend</source><translation>加好友</translation></message>
    <message><source>user name:</source><translation>用户名:</translation></message>
    <message><source>remark:</source><translation>备注:</translation></message>
    <message><source>edit remark</source><translation>修改备注</translation></message>
    <message><source>UID:</source><translation>UID:</translation></message>
    <message><source>nick name:</source><translation>教室马甲:</translation></message>
    <message><source>name:</source><translation>姓名:</translation></message>
    <message><source>sex:</source><translation>性别:</translation></message>
    <message><source>teacher:</source><translation>我的班主任:</translation></message>
    <message><source>edit my data</source><translation>编辑个人信息</translation></message>
    <message><source>you can change name 3 times every month</source><translation>您每个月有3次修改机会</translation></message>
    <message><source>man</source><translation>男</translation></message>
    <message><source>woman</source><translation>女</translation></message>
    <message><source>secret</source><translation>保密</translation></message>
    <message><source>input teahcer&apos;s uid</source><translation>输入班主任UID</translation></message>
    <message><source>save data</source><translation>保存修改</translation></message>
    <message><source>cancel data</source><translation>放弃修改</translation></message>
    <message><source>data</source><translation>资料</translation></message>
    <message><source>extend</source><translation>推广</translation></message>
    <message><source>qq:</source><translation>QQ号码:</translation></message>
    <message><source>phone:</source><translation>手机号码:</translation></message>
    <message><source>email:</source><translation>邮箱:</translation></message>
    <message><source>regtime:</source><translation>注册时间:</translation></message>
</context>
<context>
    <name>CYnDataFormTroop</name>
    <message><source>close</source><translation>关闭</translation></message>
</context>
<context>
    <name>QObject</name>
    <message><source>Select Picture</source><translation>选择图片</translation></message>
    <message><source>JPEG Files</source><translation>JPEG文件</translation></message>
</context>
<!-- Main window -->
<context>
    <name>QObject</name>
    <message><source>edit your autograph</source><translation>编辑个性签名</translation></message>
    <message><source>Find Friend</source><translation>查找好友</translation></message>
    <message><source>Search Some Lesson</source><translation>搜索直播课、公共频道、联系人、群</translation></message>
    <message><source>input live name or number</source><translation>搜索：VIP直播课、公开直播课、联系人、群</translation></message>
    <message><source>Join New Lesson</source><translation>报名新课程</translation></message>
    <message><source>Open data card</source><translation>打开个人资料</translation></message>
    <message><source>setting</source><translation>设置</translation></message>
    <message><source>session</source><translation>最近会话</translation></message>
    <message><source>course</source><translation>直播</translation></message>
    <message><source>contact</source><translation>联系人</translation></message>
    <message><source>No search results</source><translation>无搜索结果</translation></message>
    <message><source>live</source><translation>直播</translation></message>
    <message><source>No VIP class</source><translation>没有报名任何VIP课</translation></message>
    <message><source>No open class</source><translation>没有报名任何公开课</translation></message>
    <message><source>sign up</source><translation>去报名</translation></message>
    <message><source>Living</source><translation>直播中</translation></message>
    <message><source>Class Over</source><translation>全部班期直播已结束</translation></message>
    <message><source>please enter room password</source><translation>请输入频道密码</translation></message>
    <message><source>please enter room password!</source><translation>请输入频道密码!</translation></message>
    <message><source>Live Update</source><translation>刷新</translation></message>
    <message><source>add friend</source><translation>加好友</translation></message>
    <message><source>send message</source><translation>发送消息</translation></message>
    <message><source>ViewCardInfo</source><translation>查看资料</translation></message>
    <message><source>remove friend</source><translation>删除好友</translation></message>
</context>
<context>
    <name>CYnMainForm</name>
    <message><source>UID: </source><translation>UID: </translation></message>
</context>
<context>
    <name>QObject</name>
    <!-- friend and troop windows -->
    <message><source>find user by uid:</source><translation>按用户UID查找:</translation></message>
    <message><source>searching...</source><translation>查找中...</translation></message>
    <message><source>find</source><translation>查找</translation></message>
    <message><source>back</source><translation>返回</translation></message>
    <message><source>UID can not be empty</source><translation>UID不能为空,请重新输入</translation></message>
    <message><source>UID must be a number from 1 to 2147483647</source><translation>UID只能是1到2147483647的数字,请重新输入</translation></message>
    <message><source>the user has not been registered, please search again!</source><translation>用户尚未注册,请重新查找!</translation></message>
    <message><source>you and </source><translation>您和</translation></message>
    <message><source> already is good friend!</source><translation>已经是好友了!</translation></message>
    <message><source>accept</source><translation>同意</translation></message>
    <message><source>reject</source><translation>拒绝</translation></message>
    <message><source>sure</source><translation>确定</translation></message>
    <message><source>friend invite</source><translation>好友申请</translation></message>
    <message><source>verify information:</source><translation>验证消息:</translation></message>
    <message><source>add friend success</source><translation>添加成功</translation></message>
    <message><source>add friend fail</source><translation>添加失败</translation></message>
    <message><source>you have successfully added</source><translation>您已经成功添加</translation></message>
    <message><source>to friendship!</source><translation>好友!</translation></message>
    <message><source>deny your invite!</source><translation>拒绝您的邀请!</translation></message>
    <message><source>group:</source><translation>分组:</translation></message>
    <message><source>remark name:</source><translation>备注姓名:</translation></message>
    <message><source>are you sure you want to remove this friend from contact list.</source><translation>将对方从你的好友列表中删除,您不再显示在对方的好友列表中.</translation></message>
    <message><source>Select Picture</source><translation>选择图片</translation></message>
    <message><source>JPEG Files</source><translation>JPEG文件</translation></message>
</context>
<context>
    <name>CYnTroopMember</name>
    <message><source>close</source><translation>关闭</translation></message>
</context>
<context>
    <name>CYnCreateTroop</name>
    <message><source>close</source><translation>关闭</translation></message>
</context>
<context>
    <name>CYnLiveForm</name>
    <message><source>Reminder</source><translation>温馨提示</translation></message>
    <message><source>You have opened a live window</source><translation>您已经打开一个直播窗口</translation></message>
    <message><source>the microphone device you are using has been removed!</source><translation>您正在使用的麦克风设备已被拔除!</translation></message>
    <message><source>the volume device you are using has been removed!</source><translation>您正在使用的扬声器设备已被拔除!</translation></message>
</context>
<!-- the live room chat: history, input, notice editor, rating -->
<context>
    <name>QObject</name>
    <message><source>Send</source><translation>发送</translation></message>
    <message><source>emoji</source><translation>表情</translation></message>
    <message><source>Send Picture</source><translation>图片</translation></message>
    <message><source>Screen Shot</source><translation>截屏</translation></message>
    <message><source>Enter what you want to say</source><translation>请输入想说的话参与课堂互动</translation></message>
    <message><source>press enter to send msg</source><translation>按Enter键发送消息</translation></message>
    <message><source>press ctrl + enter to send msg</source><translation>按Ctrl+Enter键发送消息</translation></message>
    <message><source>screen shot</source><translation>截屏</translation></message>
    <message><source>screen shot hide current window</source><translation>截屏隐藏当前窗口</translation></message>
    <message><source> second</source><translation>秒</translation></message>
    <message><source>Send the contents can not be empty</source><translation>发送内容不能为空</translation></message>
    <message><source>Cut</source><translation>剪切</translation></message>
    <message><source>Copy</source><translation>复制</translation></message>
    <message><source>Paste</source><translation>粘贴</translation></message>
    <message><source>Clear</source><translation>清除</translation></message>
    <message><source>Edit Notice</source><translation>编辑教室公告</translation></message>
    <message><source>Save</source><translation>保存</translation></message>
    <message><source>Cancel</source><translation>取消</translation></message>
</context>
<context>
    <name>CYnLiveFormChat</name>
    <message><source>Copy Image</source><translation>复制图片</translation></message>
    <message><source>Save Image</source><translation>保存图片</translation></message>
    <message><source>Copy</source><translation>复制</translation></message>
    <message><source>Clear</source><translation>清屏</translation></message>
    <message><source>Image File</source><translation>图片文件</translation></message>
    <message><source>All File</source><translation>全部文件</translation></message>
    <message><source>Save As</source><translation>另存为</translation></message>
    <message><source>Html File</source><translation>Html文件</translation></message>
</context>
<context>
    <name>CYnLiveFormNotice</name>
    <message><source>You can input</source><translation>还可以输入</translation></message>
    <message><source>characters</source><translation>个字</translation></message>
    <message><source>Save notice fail</source><translation>更新公告失败</translation></message>
</context>
<context>
    <name>CYnLiveFormMark</name>
    <message><source>close</source><translation>关闭</translation></message>
</context>
<context>
    <name>CYnLiveFormMarkResult</name>
    <message><source>student thank you for your five star</source><translation>同学谢谢你的五星好评</translation></message>
    <message><source>could you show me a red packets rain?</source><translation>你愿意赐我一场红包雨吗?</translation></message>
    <message><source>teacher</source><translation>老师</translation></message>
</context>
<context>
    <name>CYnLiveMemberView</name>
    <message><source>Other Students</source><translation>其他学员</translation></message>
    <message><source>My Students</source><translation>我的学员</translation></message>
    <message><source>My Group Members</source><translation>我的组员</translation></message>
</context>
<context>
    <name>QObject</name>
    <message><source>PrivateChat</source><translation>发起私聊</translation></message>
    <message><source>UpMicphone</source><translation>上麦</translation></message>
    <message><source>DownMicphone</source><translation>下麦</translation></message>
    <message><source>ForbidSpeek</source><translation>禁止发言</translation></message>
    <message><source>UnlockSpeek</source><translation>解除禁言</translation></message>
</context>
<context>
    <name>CYnLiveFormRewards</name>
    <message><source>Flower</source><translation>送花</translation></message>
    <message><source>Reward</source><translation>打赏</translation></message>
    <message><source>金话筒</source><translation>金话筒</translation></message>
    <message><source>now no man control up</source><translation>此时没有人上台</translation></message>
</context>
<context>
    <name>CYnLiveFormFirework</name>
    <message><source>烟花</source><translation>烟花</translation></message>
    <message><source>赠送</source><translation>赠送</translation></message>
    <message><source>小烟花</source><translation>小烟花</translation></message>
    <message><source>大烟花</source><translation>大烟花</translation></message>
    <message><source>%1积分</source><translation>%1积分</translation></message>
    <message><source>积分不足，点击赚积分！</source><translation>积分不足，点击赚积分！</translation></message>
    <message><source>可用积分：</source><translation>可用积分：</translation></message>
    <message><source>获取中...</source><translation>获取中...</translation></message>
</context>
<context>
    <name>CYnLiveFormReward</name>
    <message><source>The reward could not be ordered, please try again</source><translation>打赏下单失败，请重试</translation></message>
    <message><source>There is no class to reward now</source><translation>现在没有可以打赏的课程</translation></message>
    <message><source>close</source><translation>关闭</translation></message>
</context>
<context>
    <name>CYnLiveFormStageControl</name>
    <message><source>ScoreInvite</source><translation>发起评分</translation></message>
    <message><source>ControlUp</source><translation>发起直播</translation></message>
    <message><source>ControlDown</source><translation>结束直播</translation></message>
    <message><source>hands up</source><translation>举手</translation></message>
    <message><source>hands off</source><translation>取消举手</translation></message>
    <message><source>down micphone</source><translation>下麦</translation></message>
    <message><source>agree</source><translation>好的</translation></message>
    <message><source>refuse</source><translation>拒绝</translation></message>
    <message><source>invite students to score</source><translation>下课啦!是否邀请学员对本次讲课进行评分?</translation></message>
</context>
<context>
    <name>CYnLiveFormStageCeremonyUi</name>
    <message><source>close</source><translation>关闭</translation></message>
</context>
<context>
    <name>CYnLiveFormTitle</name>
    <message><source>close</source><translation>关闭</translation></message>
    <message><source>minisize</source><translation>最小化</translation></message>
    <message><source>maximize</source><translation>最大化</translation></message>
    <message><source>restore</source><translation>恢复</translation></message>
    <message><source>Ticket</source><translation>复制飞机票</translation></message>
    <message><source>Setting</source><translation>设置</translation></message>
    <message><source>Notice Editer</source><translation>公告编辑</translation></message>
    <message><source>ClassUp</source><translation>上课</translation></message>
    <message><source>ClassDown</source><translation>下课</translation></message>
    <message><source>BackOne</source><translation>回1</translation></message>
    <message><source>BackTwo</source><translation>回2</translation></message>
    <message><source>BackFlower</source><translation>鲜花</translation></message>
    <message><source>BackEmotion</source><translation>表情</translation></message>
    <message><source>BackReward</source><translation>红包</translation></message>
    <message><source>enter the class number</source><translation>请输入上课人数</translation></message>
</context>
<context>
    <name>CYnLiveFormUserList</name>
    <message><source>ClassRoom</source><translation>交流</translation></message>
    <message><source>ClassMember</source><translation>在线</translation></message>
    <message><source>Notice</source><translation>公告</translation></message>
    <message><source>You get access to the mic,please speak to the microphone!</source><translation>您获得上麦权限,请对准麦克风说话!</translation></message>
    <message><source>No search results</source><translation>无搜索结果</translation></message>
</context>
<context>
    <name>CYnLiveFormChat</name>
    <message><source>@ta</source><translation>@ta</translation></message>
</context>
<context>
    <name>QObject</name>
    <message><source>@ta</source><translation>@ta</translation></message>
    <message><source>Minisize</source><translation>最小化</translation></message>
    <message><source>Maximize</source><translation>最大化</translation></message>
    <message><source>Restore</source><translation>恢复</translation></message>
</context>
<context>
    <name>CYnLiveFormContrl</name>
    <message><source>Vip Course</source><translation>VIP课程</translation></message>
    <message><source>Join Course</source><translation>报名学习</translation></message>
    <message><source>Download Course</source><translation>下载课件</translation></message>
    <message><source>Volume</source><translation>扬声器</translation></message>
    <message><source>Microphone</source><translation>麦克风</translation></message>
    <message><source>HandUp</source><translation>举手</translation></message>
    <message><source>Camera</source><translation>摄像头</translation></message>
    <message><source>Accompaniment</source><translation>伴奏</translation></message>
    <message><source>Open Player Volume</source><translation>开启扬声器</translation></message>
    <message><source>Close Player Volume</source><translation>关闭扬声器</translation></message>
    <message><source>Close Camera</source><translation>关闭摄像头</translation></message>
    <message><source>Open Camera</source><translation>开启摄像头</translation></message>
    <message><source>Close HandUp</source><translation>关闭举手</translation></message>
    <message><source>Open HandUp</source><translation>开启举手</translation></message>
    <message><source>Open Micphone</source><translation>开启麦克风</translation></message>
    <message><source>Close Micphone</source><translation>关闭麦克风</translation></message>
    <message><source>Close Accompany</source><translation>关闭伴奏</translation></message>
    <message><source>Open Accompany</source><translation>开启伴奏</translation></message>
    <message><source>camera</source><translation>摄像头</translation></message>
    <message><source>no camera detected</source><translation>没有检测到摄像头设备</translation></message>
    <message><source>volume</source><translation>扬声器</translation></message>
    <message><source>no volume detected</source><translation>没有检测到扬声器设备</translation></message>
    <message><source>microphone</source><translation>麦克风</translation></message>
    <message><source>no microphone detected</source><translation>没有检测到麦克风设备</translation></message>
</context>
<context>
    <name>CYnLiveFormPlayerControlEx</name>
    <message><source>open the camera screen</source><translation>打开摄像头画面</translation></message>
    <message><source>stop sharing</source><translation>暂停分享</translation></message>
    <message><source>full screen play</source><translation>全屏播放</translation></message>
    <message><source>restore full screen</source><translation>退出全屏</translation></message>
    <message><source>switch screen</source><translation>切换画面</translation></message>
</context>
<context>
    <name>ynprofileui</name>
    <message><source>close</source><translation>关闭</translation></message>
    <message><source>user home</source><translation>个人中心</translation></message>
    <message><source>add friend</source><translation>加好友</translation></message>
    <message><source>user name:</source><translation>用户名:</translation></message>
    <message><source>remark:</source><translation>备注:</translation></message>
    <message><source>edit remark</source><translation>修改备注</translation></message>
    <message><source>UID:</source><translation>UID:</translation></message>
    <message><source>nick name:</source><translation>教室马甲:</translation></message>
    <message><source>name:</source><translation>姓名:</translation></message>
    <message><source>sex:</source><translation>性别:</translation></message>
    <message><source>teacher:</source><translation>我的班主任:</translation></message>
    <message><source>edit my data</source><translation>编辑个人信息</translation></message>
    <message><source>you can change name 3 times every month</source><translation>您每个月有3次修改机会</translation></message>
    <message><source>man</source><translation>男</translation></message>
    <message><source>woman</source><translation>女</translation></message>
    <message><source>secret</source><translation>保密</translation></message>
    <message><source>input teahcer&apos;s uid</source><translation>输入班主任UID</translation></message>
    <message><source>save data</source><translation>保存修改</translation></message>
    <message><source>cancel data</source><translation>放弃修改</translation></message>
</context>
</TS>
