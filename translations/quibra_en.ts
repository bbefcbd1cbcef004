<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="zh_CN">
<context>
    <name>ProgramFolder</name>
    <message>
        <source>没有可以写入的文件夹：程序文件夹 %1 和用户数据文件夹 %2 都无法写入。本次的课程、选项和练习结果都不会保存；口琴定义文件无法建立，所以没有口琴图。请让其中一个文件夹可以写入，然后重新启动程序。</source>
        <translation>No folder can be written: neither the program folder %1 nor the user data folder %2. Lessons, options and practice results will not be saved this time; the harmonica file cannot be created, so there is no harmonica diagram. Make one of the folders writable and restart the program.</translation>
    </message>
    <message>
        <source>程序文件夹 %1 无法写入，所以数据现在保存在 %2。程序文件夹里原有的课程和选项本次没有使用；要继续使用它们，请把其中的 storage 和 module 文件夹复制到 %2，或让程序文件夹可以写入。</source>
        <translation>The program folder %1 cannot be written, so your data is now kept in %2. The lessons and options in the program folder were not used this time; to keep using them, copy its storage and module folders to %2, or make the program folder writable.</translation>
    </message>
</context>
<context>
    <name>ProgressPicture</name>
    <message>
        <source>%1（%2）：评分 %3 次，正确 %4，音准 %5，准时 %6</source>
        <translation>%1 (%2): graded %3 times, right %4, in tune %5, on time %6</translation>
    </message>
    <message>
        <source>，音分中位数 %1</source>
        <translation>, median %1 cents</translation>
    </message>
    <message>
        <source>正确</source>
        <translation>Right</translation>
    </message>
    <message>
        <source>音准</source>
        <translation>In tune</translation>
    </message>
    <message>
        <source>准时</source>
        <translation>On time</translation>
    </message>
    <message>
        <source>没有评分记录</source>
        <translation>Not graded yet</translation>
    </message>
</context>
<context>
    <name>THelpWindow</name>
    <message>
        <source>Quibra Harmonica 用户指南</source>
        <translation>Quibra Harmonica User Guide</translation>
    </message>
    <message>
        <source>在浏览器中打开</source>
        <translation>Open in Browser</translation>
    </message>
    <message>
        <source>没有找到能打开网页的程序，指南仍在本窗口中显示。</source>
        <translation>No program was found to open web pages; the guide stays in this window.</translation>
    </message>
</context>
<context>
    <name>qh::HelpGuide</name>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>找不到用户指南。程序在这些位置查找过：
</source>
        <translation>The user guide was not found. The program looked in these places:
</translation>
    </message>
    <message>
        <source>index.html</source>
        <extracomment>The user guide&apos;s page under help/ for this language; not shown.</extracomment>
        <translation>en/index.html</translation>
    </message>
</context>
<context>
    <name>qh::LessonInfo</name>
    <message>
        <source>二分音符</source>
        <translation>half note</translation>
    </message>
    <message>
        <source>四分音符</source>
        <translation>quarter note</translation>
    </message>
    <message>
        <source>八分音符</source>
        <translation>eighth note</translation>
    </message>
    <message>
        <source>十六分音符</source>
        <translation>sixteenth note</translation>
    </message>
    <message>
        <source>三十二分音符</source>
        <translation>thirty-second note</translation>
    </message>
    <message>
        <source>附点二分音符</source>
        <translation>dotted half note</translation>
    </message>
    <message>
        <source>附点四分音符</source>
        <translation>dotted quarter note</translation>
    </message>
    <message>
        <source>附点八分音符</source>
        <translation>dotted eighth note</translation>
    </message>
    <message>
        <source>附点十六分音符</source>
        <translation>dotted sixteenth note</translation>
    </message>
    <message>
        <source>课程“%1”的%2概率等级 %3 超出 0 到 3，已改为 %4。</source>
        <translation>Lesson “%1”: the %2 level %3 is outside 0 to 3; changed to %4.</translation>
    </message>
    <message>
        <source>课程“%1”的节拍类型 %2/%3 不是 2/2、2/4、3/4、4/4、3/8、6/8 之一。</source>
        <translation>Lesson “%1”: the time signature %2/%3 is not one of 2/2, 2/4, 3/4, 4/4, 3/8, 6/8.</translation>
    </message>
    <message>
        <source>课程“%1”的音高边界%2“%3”不是 C 到 b4 之间的音名（不带升降号）。</source>
        <translation>Lesson “%1”: pitch limit %2 “%3” is not a note name from C to b4 (without sharp or flat).</translation>
    </message>
    <message>
        <source>课程“%1”没有选择任何时值，请选择时值组合。</source>
        <translation>Lesson “%1” has no note values; please choose some.</translation>
    </message>
    <message>
        <source>课程“%1”：%2，已补上%3。</source>
        <translation>Lesson “%1”: %2, so the %3 was added.</translation>
    </message>
    <message>
        <source>%1需要%2</source>
        <translation>the %1 needs the %2</translation>
    </message>
    <message>
        <source>%1 拍需要四分音符</source>
        <translation>%1 time needs the quarter note</translation>
    </message>
    <message>
        <source>3/8 拍需要八分音符</source>
        <translation>3/8 time needs the eighth note</translation>
    </message>
    <message>
        <source>课程“%1”：3/8 拍的小节放不下二分音符，已去掉二分音符。</source>
        <translation>Lesson “%1”: a half note does not fit in a 3/8 measure; the half note was removed.</translation>
    </message>
    <message>
        <source>休止符</source>
        <translation>rest</translation>
    </message>
    <message>
        <source>升调号</source>
        <translation>sharp</translation>
    </message>
    <message>
        <source>降调号</source>
        <translation>flat</translation>
    </message>
    <message>
        <source>课程“%1”的相邻音差max %2 超出 1 到 21（或不限制），已改为 %3。</source>
        <translation>Lesson “%1”: the largest step %2 is outside 1 to 21 (or no limit); changed to %3.</translation>
    </message>
    <message>
        <source>不限制</source>
        <translation>No limit</translation>
    </message>
</context>
<context>
    <name>qh::LessonLibrary</name>
    <message>
        <source>课程“%1”（第 %2 行）前面没有空行。</source>
        <translation>Lesson “%1” (line %2) has no empty line before it.</translation>
    </message>
    <message>
        <source>课程“%1”（第 %2 行）只有 %3 行，不足 10 行。</source>
        <translation>Lesson “%1” (line %2) has only %3 lines, fewer than 10.</translation>
    </message>
    <message>
        <source>课程“%1”（第 %2 行）缺少或读不出：%3，已按临时课程的初始设定补上。</source>
        <translation>Lesson “%1” (line %2) lacks or cannot read: %3; filled in from the temporary lesson’s initial settings.</translation>
    </message>
    <message>
        <source>、</source>
        <translation>, </translation>
    </message>
    <message>
        <source>课程“%1”已保存。</source>
        <translation>Lesson “%1” saved.</translation>
    </message>
    <message>
        <source>课程库文件无法写入，课程“%1”的修改没有保存。</source>
        <translation>The lesson file cannot be written; the changes to lesson “%1” were not saved.</translation>
    </message>
    <message>
        <source>课程库是只读打开的，课程“%1”没有修改。</source>
        <translation>The lesson file is open read-only; lesson “%1” was not changed.</translation>
    </message>
    <message>
        <source>课程库里没有课程“%1”。</source>
        <translation>There is no lesson “%1”.</translation>
    </message>
    <message>
        <source>课程“%1”已经存在。</source>
        <translation>Lesson “%1” already exists.</translation>
    </message>
    <message>
        <source>“%1”不能用作课程名称。</source>
        <translation>“%1” cannot be used as a lesson name.</translation>
    </message>
    <message>
        <source>临时设定的课程不能删除，也不能另存为这个名称。</source>
        <translation>The temporary lesson cannot be deleted, and no lesson can be saved under its name.</translation>
    </message>
    <message>
        <source>课程文件有 %1 KB，超过程序读取的上限 %2 KB，没有读取，也不会被改动；本次只有临时课程，课程的修改不会保存。</source>
        <translation>The lesson file has %1 KB, more than the %2 KB the program reads. It was not read and will not be changed; this time there is only the temporary lesson, and changes to lessons are not saved.</translation>
    </message>
    <message>
        <source>课程库文件无法读取。</source>
        <translation>The lesson file cannot be read.</translation>
    </message>
    <message>
        <source>课程库文件含有无法解码的字节。</source>
        <translation>The lesson file contains bytes that cannot be decoded.</translation>
    </message>
    <message>
        <source>临时设定的课程无法使用，改用它的初始设定。</source>
        <translation>The temporary lesson could not be used; its initial settings are used instead.</translation>
    </message>
</context>
<context>
    <name>qh::Listening</name>
    <message>
        <source>听音：音符正确 %1/%4，音准 %2/%4，节奏准 %3/%4</source>
        <translation>Heard: right notes %1/%4, in tune %2/%4, on time %3/%4</translation>
    </message>
    <message>
        <source>%1/%2（%3%）</source>
        <translation>%1/%2 (%3%)</translation>
    </message>
    <message>
        <source>听音总结：音符正确 %1，音准 %2，节奏准 %3</source>
        <translation>Listening summary: right notes %1, in tune %2, on time %3</translation>
    </message>
</context>
<context>
    <name>qh::MusicXml</name>
    <message>
        <source>无法压缩乐谱文件：%1</source>
        <translation>Cannot compress the score file: %1</translation>
    </message>
    <message>
        <source>无法写入乐谱文件 %1：%2</source>
        <translation>Cannot write the score file %1: %2</translation>
    </message>
</context>
<context>
    <name>qh::NotesGenerator</name>
    <message>
        <source>节拍类型 %1/%2 无效。</source>
        <translation>The time signature %1/%2 is not valid.</translation>
    </message>
    <message>
        <source>节拍类型 %1/%2 的小节长度无效。</source>
        <translation>The measure length of the time signature %1/%2 is not valid.</translation>
    </message>
    <message>
        <source>小节数 %1 超出 0 到 %2。</source>
        <translation>The number of measures %1 is outside 0 to %2.</translation>
    </message>
    <message>
        <source>没有可用的时值。</source>
        <translation>There are no note values to use.</translation>
    </message>
    <message>
        <source>“%1”不是时值。</source>
        <translation>“%1” is not a note value.</translation>
    </message>
    <message>
        <source>时值 %1 不能把 %2/%3 拍的小节恰好填满。</source>
        <translation>The note values %1 cannot fill a %2/%3 measure exactly.</translation>
    </message>
    <message>
        <source>音高边界“%1”不是 C2 到 b4 之间的音名。</source>
        <translation>The pitch limit “%1” is not a note name from C2 to b4.</translation>
    </message>
    <message>
        <source>相邻音差max %1 不能小于 0。</source>
        <translation>The largest step %1 cannot be less than 0.</translation>
    </message>
    <message>
        <source>概率等级 %1 超出 0 到 3。</source>
        <translation>The level %1 is outside 0 to 3.</translation>
    </message>
    <message>
        <source>调号 %1 超出 -7 到 7。</source>
        <translation>The key signature %1 is outside -7 to 7.</translation>
    </message>
</context>
<context>
    <name>qh::SaveFailure</name>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
</context>
<context>
    <name>qh::StartupFiles</name>
    <message>
        <source>口琴定义文件 %1 有 %2 KB，超过程序读取的上限 %3 KB，没有读取，也不会被改动；本次没有可用的口琴。</source>
        <translation>The harmonica file %1 has %2 KB, more than the %3 KB the program reads. It was not read and will not be changed; there is no harmonica this time.</translation>
    </message>
</context>
<context>
    <name>qh::TDlgAbout</name>
    <message>
        <source>使用说明随程序安装，无需联网即可阅读</source>
        <translation>Guide installed, no network needed</translation>
    </message>
    <message>
        <source>打开用户指南 (F1)</source>
        <translation>Open the user guide (F1)</translation>
    </message>
    <message>
        <source>关于</source>
        <translation>About</translation>
    </message>
    <message>
        <source>确定(&amp;O)</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <source>口琴视奏练习软件 · 许可：GPL-3.0-or-later</source>
        <translation>Sight-reading trainer · GPL-3.0-or-later</translation>
    </message>
</context>
<context>
    <name>qh::TDlgOption</name>
    <message>
        <source>不显示</source>
        <translation>Hidden</translation>
    </message>
    <message>
        <source>口琴</source>
        <translation>Harmonica</translation>
    </message>
    <message>
        <source>钢琴</source>
        <translation>Piano</translation>
    </message>
    <message>
        <source>小提琴</source>
        <translation>Violin</translation>
    </message>
    <message>
        <source>吉他</source>
        <translation>Guitar</translation>
    </message>
    <message>
        <source>选项设置</source>
        <translation>Options</translation>
    </message>
    <message>
        <source>练习谱行数：</source>
        <translation>Lines:</translation>
    </message>
    <message>
        <source>每行小节数：</source>
        <translation>Measures:</translation>
    </message>
    <message>
        <source>节拍速度：</source>
        <translation>Tempo:</translation>
    </message>
    <message>
        <source>节拍器：</source>
        <translation>Metronome:</translation>
    </message>
    <message>
        <source>简谱：</source>
        <translation>Numbers:</translation>
    </message>
    <message>
        <source>口琴谱：</source>
        <translation>Tablature:</translation>
    </message>
    <message>
        <source>示范音色：</source>
        <translation>Voice:</translation>
    </message>
    <message>
        <source>口琴：</source>
        <translation>Harmonica:</translation>
    </message>
    <message>
        <source>界面语言：</source>
        <translation>Language:</translation>
    </message>
    <message>
        <source>庄板</source>
        <translation>Grave</translation>
    </message>
    <message>
        <source>广板</source>
        <translation>Largo</translation>
    </message>
    <message>
        <source>慢板</source>
        <translation>Lento</translation>
    </message>
    <message>
        <source>柔板</source>
        <translation>Adagio</translation>
    </message>
    <message>
        <source>行板</source>
        <translation>Andante</translation>
    </message>
    <message>
        <source>小行板</source>
        <translation>Andantino</translation>
    </message>
    <message>
        <source>中板</source>
        <translation>Moderato</translation>
    </message>
    <message>
        <source>小快板</source>
        <translation>Allegretto</translation>
    </message>
    <message>
        <source>快板</source>
        <translation>Allegro</translation>
    </message>
    <message>
        <source>速板</source>
        <translation>Vivace</translation>
    </message>
    <message>
        <source>急板</source>
        <translation>Presto</translation>
    </message>
    <message>
        <source>最急板</source>
        <translation>Prestissimo</translation>
    </message>
    <message>
        <source>启用</source>
        <translation>On</translation>
    </message>
    <message>
        <source>不启用</source>
        <translation>Off</translation>
    </message>
    <message>
        <source>显示</source>
        <translation>Shown</translation>
    </message>
    <message>
        <source>自动</source>
        <translation>Automatic</translation>
    </message>
    <message>
        <source>重新启动后生效</source>
        <translation>After a restart</translation>
    </message>
    <message>
        <source>高亮音符颜色：</source>
        <translation>Highlight colour:</translation>
    </message>
    <message>
        <source>调号：</source>
        <translation>Key signature:</translation>
    </message>
    <message>
        <source>确定(&amp;O)</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <source>取消(&amp;C)</source>
        <translation>&amp;Cancel</translation>
    </message>
    <message>
        <source>乐谱样式：</source>
        <translation>Score style:</translation>
    </message>
    <message>
        <source>预备拍：</source>
        <translation>Count-in:</translation>
    </message>
    <message>
        <source>传统</source>
        <translation>Traditional</translation>
    </message>
    <message>
        <source>现代</source>
        <translation>Modern</translation>
    </message>
    <message>
        <source>音量：</source>
        <translation>Volume:</translation>
    </message>
    <message>
        <source>示范、节拍器和音符浏览的音量</source>
        <translation>Volume of the demonstration, the metronome and the note explorer</translation>
    </message>
</context>
<context>
    <name>qh::TDlgSaveAs</name>
    <message>
        <source>保存课程</source>
        <translation>Save Lesson</translation>
    </message>
    <message>
        <source>课程名称：</source>
        <translation>Name:</translation>
    </message>
    <message>
        <source>确定(&amp;O)</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <source>取消(&amp;C)</source>
        <translation>&amp;Cancel</translation>
    </message>
</context>
<context>
    <name>qh::TExplorerView</name>
    <message>
        <source>|鼠标在五线谱上移动，右侧的口琴图中将显示音符对应的孔位</source>
        <translation>|Move the mouse over the staff: the harmonica on the right shows the hole of each note</translation>
    </message>
    <message>
        <source>%1 音分</source>
        <translation>%1 cents</translation>
    </message>
</context>
<context>
    <name>qh::THarmonicaView</name>
    <message>
        <source>|鼠标在口琴孔位上移动，左侧的五线谱中将显示孔位对应的音符</source>
        <translation>|Move the mouse over the holes: the staff on the left shows the note of each hole</translation>
    </message>
</context>
<context>
    <name>qh::TListeningView</name>
    <message>
        <source>听音模式|听音模式：示范后听你吹奏这一小节，显示听到的音并评分</source>
        <translation>Listening|Listening: after each demonstrated measure, hears you play it, shows the notes heard and grades them</translation>
    </message>
    <message>
        <source>校准延迟...</source>
        <translation>Calibrate Latency...</translation>
    </message>
    <message>
        <source>校准延迟：程序发出几下节拍声并听回来，量出声音从发出到听到要多久</source>
        <translation>Calibrate latency: the program plays a few clicks and listens for them, to measure how long a sound takes to be heard</translation>
    </message>
</context>
<context>
    <name>qh::TMicrophoneInput</name>
    <message>
        <source>没有找到麦克风，听音模式未打开</source>
        <translation>No microphone found; listening is off</translation>
    </message>
</context>
<context>
    <name>qh::TPracticeSession</name>
    <message>
        <source>请先停止示范，再校准延迟</source>
        <translation>Stop the demonstration before calibrating the latency</translation>
    </message>
    <message>
        <source>正在校准延迟：请保持安静，程序会发出 %1 下节拍声</source>
        <translation>Calibrating the latency: please keep quiet, the program will play %1 clicks</translation>
    </message>
    <message>
        <source>延迟校准没有成功：没有听清节拍声，请调大音量、保持安静后再试</source>
        <translation>Latency calibration failed: the clicks were not heard clearly. Turn the volume up, keep quiet and try again</translation>
    </message>
    <message>
        <source>延迟校准完成：%1 毫秒</source>
        <translation>Latency calibrated: %1 ms</translation>
    </message>
</context>
<context>
    <name>qh::TProgressTableModel</name>
    <message>
        <source>音高</source>
        <translation>Pitch</translation>
    </message>
    <message>
        <source>孔位</source>
        <translation>Hole</translation>
    </message>
    <message>
        <source>评分次数</source>
        <translation>Graded</translation>
    </message>
    <message>
        <source>正确</source>
        <translation>Right</translation>
    </message>
    <message>
        <source>音准</source>
        <translation>In tune</translation>
    </message>
    <message>
        <source>准时</source>
        <translation>On time</translation>
    </message>
    <message>
        <source>音分中位数</source>
        <translation>Median cents</translation>
    </message>
    <message>
        <source>时差中位数 (毫秒)</source>
        <translation>Median timing (ms)</translation>
    </message>
</context>
<context>
    <name>qh::TScoreView</name>
    <message>
        <source>早</source>
        <translation>early</translation>
    </message>
    <message>
        <source>晚</source>
        <translation>late</translation>
    </message>
    <message>
        <source>漏</source>
        <translation>missed</translation>
    </message>
</context>
<context>
    <name>qh::TdlgLessonInfo</name>
    <message>
        <source>请选择时值组合。</source>
        <translation>Please choose the note values.</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>不限制</source>
        <translation>No limit</translation>
    </message>
    <message>
        <source>从不出现</source>
        <translation>Never</translation>
    </message>
    <message>
        <source>低概率出现</source>
        <translation>Rarely</translation>
    </message>
    <message>
        <source>中概率出现</source>
        <translation>Sometimes</translation>
    </message>
    <message>
        <source>高概率出现</source>
        <translation>Often</translation>
    </message>
    <message>
        <source>课程设定</source>
        <translation>Lesson Settings</translation>
    </message>
    <message>
        <source>课程名称：</source>
        <translation>Lesson name:</translation>
    </message>
    <message>
        <source>节拍类型：</source>
        <translation>Time signature:</translation>
    </message>
    <message>
        <source>音高边界1：</source>
        <translation>Pitch limit 1:</translation>
    </message>
    <message>
        <source>音高边界2：</source>
        <translation>Pitch limit 2:</translation>
    </message>
    <message>
        <source>相邻音差max：</source>
        <translation>Largest step:</translation>
    </message>
    <message>
        <source>休止符：</source>
        <translation>Rests:</translation>
    </message>
    <message>
        <source>升调号：</source>
        <translation>Sharps:</translation>
    </message>
    <message>
        <source>降调号：</source>
        <translation>Flats:</translation>
    </message>
    <message>
        <source>时值组合</source>
        <translation>Note values</translation>
    </message>
    <message>
        <source>删除课程</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>另存为...</source>
        <translation>Save As...</translation>
    </message>
    <message>
        <source>设定(&amp;S)</source>
        <translation>&amp;Set</translation>
    </message>
    <message>
        <source>关闭(&amp;C)</source>
        <translation>&amp;Close</translation>
    </message>
    <message>
        <source>请在每个列表中选择一项。</source>
        <translation>Please choose an item in every list.</translation>
    </message>
    <message>
        <source>确定要删除“%1”课程吗？</source>
        <translation>Delete the lesson “%1”?</translation>
    </message>
    <message>
        <source>询问</source>
        <translation>Question</translation>
    </message>
</context>
<context>
    <name>qh::TextFile</name>
    <message>
        <source>磁盘已满</source>
        <translation>the disk is full</translation>
    </message>
    <message>
        <source>所在的磁盘是只读的</source>
        <translation>the disk is read-only</translation>
    </message>
    <message>
        <source>没有写入权限</source>
        <translation>no permission to write</translation>
    </message>
    <message>
        <source>该位置是一个文件夹，不是文件</source>
        <translation>a folder is in its place, not a file</translation>
    </message>
    <message>
        <source>文件太大</source>
        <translation>the file is too large</translation>
    </message>
    <message>
        <source>文件不存在</source>
        <translation>the file does not exist</translation>
    </message>
    <message>
        <source>文件的最后一行不完整</source>
        <translation>the last line of the file is incomplete</translation>
    </message>
    <message>
        <source>系统错误</source>
        <translation>a system error</translation>
    </message>
    <message>
        <source>系统错误：%1</source>
        <translation>a system error: %1</translation>
    </message>
    <message>
        <source>文件 %1 无法保存：%2。原来的文件没有改动。</source>
        <translation>The file %1 could not be saved: %2. The original file is unchanged.</translation>
    </message>
</context>
<context>
    <name>qh::TfrmMain</name>
    <message>
        <source>课程管理|管理练习课程</source>
        <translation>Lessons|Manage the practice lessons</translation>
    </message>
    <message>
        <source>生成乐谱|根据当前选择的课程选项，随机生成乐谱</source>
        <translation>New Score|Make a new random score from the current lesson</translation>
    </message>
    <message>
        <source>练习模式一|练习模式一： 示范一小节后停止，按空格键可控制继续示范下一小节</source>
        <translation>Mode 1|Mode 1: demonstrate one measure and stop; press Space for the next measure</translation>
    </message>
    <message>
        <source>练习模式二|练习模式二： 示范一小节后暂停一段时间，随后自动示范下一小节</source>
        <translation>Mode 2|Mode 2: demonstrate one measure, pause for you to play it, then go on by itself</translation>
    </message>
    <message>
        <source>练习模式三|练习模式三： 从第一小节示范至最后一小节，中间不停顿</source>
        <translation>Mode 3|Mode 3: demonstrate from the first measure to the last without stopping</translation>
    </message>
    <message>
        <source>开始示范|开始示范 (快捷键：空格)</source>
        <translation>Play|Start the demonstration (shortcut: Space)</translation>
    </message>
    <message>
        <source>暂停示范|暂停示范 (快捷键：空格)</source>
        <translation>Pause|Pause the demonstration (shortcut: Space)</translation>
    </message>
    <message>
        <source>停止示范|停止示范</source>
        <translation>Stop|Stop the demonstration</translation>
    </message>
    <message>
        <source>第一小节|示范第一小节</source>
        <translation>First Measure|Demonstrate the first measure</translation>
    </message>
    <message>
        <source>下一小节|示范下一小节 (快捷键：空格)</source>
        <translation>Next Measure|Demonstrate the next measure (shortcut: Space)</translation>
    </message>
    <message>
        <source>当前小节|再次示范当前小节 (快捷键：回车)</source>
        <translation>This Measure|Demonstrate the current measure again (shortcut: Enter)</translation>
    </message>
    <message>
        <source>选项|设置程序选项</source>
        <translation>Options|Set the program options</translation>
    </message>
    <message>
        <source>退出|退出程序</source>
        <translation>Exit|Quit the program</translation>
    </message>
    <message>
        <source>帮助|显示帮助信息</source>
        <translation>Help|Show the user guide</translation>
    </message>
    <message>
        <source>帮助 F1</source>
        <translation>Help F1</translation>
    </message>
    <message>
        <source>关于...</source>
        <translation>About...</translation>
    </message>
    <message>
        <source>停顿时长 - 1小节</source>
        <translation>Pause - 1 measure</translation>
    </message>
    <message>
        <source>停顿时长 - 2小节</source>
        <translation>Pause - 2 measures</translation>
    </message>
    <message>
        <source>从第1孔开始编号</source>
        <translation>Number from hole 1</translation>
    </message>
    <message>
        <source>从c1孔开始编号</source>
        <translation>Number from the c1 hole</translation>
    </message>
    <message>
        <source>默认</source>
        <translation>Default</translation>
    </message>
    <message>
        <source>选项文件 %1 已损坏，已按默认值修复；原文件保存为 %2。
</source>
        <translation>The option file %1 was damaged and was repaired with default values; the original was saved as %2.
</translation>
    </message>
    <message>
        <source>选项文件 %1 无法读取，本次使用默认选项；程序不会覆盖该文件。
</source>
        <translation>The option file %1 cannot be read; the default options are used this time, and the program will not overwrite the file.
</translation>
    </message>
    <message>
        <source>选项文件 %1 已损坏，已修复；原文件保存为 %2。
</source>
        <translation>The option file %1 was damaged and was repaired; the original was saved as %2.
</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>课程文件 %1：</source>
        <translation>Lesson file %1: </translation>
    </message>
    <message>
        <source>课程文件 %1 已损坏，已修复；原文件保存为 %2。
</source>
        <translation>The lesson file %1 was damaged and was repaired; the original was saved as %2.
</translation>
    </message>
    <message>
        <source>课程文件 %1 有损坏的内容，读取时已修复：
</source>
        <translation>The lesson file %1 has damaged content, repaired while reading:
</translation>
    </message>
    <message>
        <source>节拍速度|节拍速度：改变当前乐谱的速度，示范时从下一小节起生效</source>
        <translation>Tempo|Tempo: changes the tempo of the current score; while playing, from the next measure</translation>
    </message>
    <message>
        <source>练习进度|查看各音、各孔位的正确率、音准和节奏，以及每天的进步</source>
        <translation>Progress|See how often each note and hole is right, in tune and on time, and your progress day by day</translation>
    </message>
    <message>
        <source>导出乐谱...</source>
        <translation>Export Score...</translation>
    </message>
    <message>
        <source>针对薄弱音练习</source>
        <translation>Practise Weak Notes</translation>
    </message>
    <message>
        <source>按当前课程的规则生成乐谱，多出常出错的音（课程本身不变）</source>
        <translation>Generates a score by the current lesson&apos;s rules with more of the notes you often miss (the lesson is not changed)</translation>
    </message>
    <message>
        <source>还没有保存的课程：在课程对话框中点“另存为”保存</source>
        <translation>No saved lessons yet: use &quot;Save As...&quot; in the lesson dialog</translation>
    </message>
    <message>
        <source> 当前课程无法生成乐谱</source>
        <translation> The current lesson cannot make a score</translation>
    </message>
    <message>
        <source>静音</source>
        <translation>Muted</translation>
    </message>
    <message>
        <source>未找到声音输出，本次将静音播放。请检查音频设备，或安装 SoundFont 音色库（例如 musescore-general-soundfont-small），然后重新启动程序。</source>
        <translation>No sound output found; playing silently this time. Check the audio device, or install a SoundFont (for example musescore-general-soundfont-small), then restart the program.</translation>
    </message>
    <message>
        <source>MusicXML 乐谱 (*.musicxml)</source>
        <translation>MusicXML score (*.musicxml)</translation>
    </message>
    <message>
        <source>压缩的 MusicXML 乐谱 (*.mxl)</source>
        <translation>Compressed MusicXML score (*.mxl)</translation>
    </message>
    <message>
        <source>导出乐谱</source>
        <translation>Export Score</translation>
    </message>
    <message>
        <source>乐谱无法导出到文件 %1：%2。</source>
        <translation>The score could not be exported to %1: %2.</translation>
    </message>
</context>
<context>
    <name>qh::TfrmProgress</name>
    <message>
        <source>练习进度</source>
        <translation>Practice Progress</translation>
    </message>
    <message>
        <source>时间范围：</source>
        <translation>Period:</translation>
    </message>
    <message>
        <source>最近 7 天</source>
        <translation>Last 7 days</translation>
    </message>
    <message>
        <source>最近 30 天</source>
        <translation>Last 30 days</translation>
    </message>
    <message>
        <source>全部</source>
        <translation>All time</translation>
    </message>
    <message>
        <source>读取中...</source>
        <translation>Reading...</translation>
    </message>
    <message>
        <source>共评分 %1 个音</source>
        <translation>%1 notes graded</translation>
    </message>
    <message>
        <source>还没有评分记录：在聆听模式下练习后，这里会显示进度</source>
        <translation>Nothing graded yet: practise with listening on and your progress shows here</translation>
    </message>
    <message>
        <source>（成绩文件中有 %1 处无法读取，已跳过）</source>
        <translation> (%1 unreadable places in the results file were skipped)</translation>
    </message>
</context>
</TS>
