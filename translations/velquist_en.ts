<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
    <context>
        <name>velquist</name>
        <message>
            <source>작동시 - 높음(&amp;Q)</source>
            <translation>Active - Hi&amp;gh</translation>
        </message>
        <message>
            <source>작동시 - 보통이상(&amp;W)</source>
            <translation>Active - A&amp;bove normal</translation>
        </message>
        <message>
            <source>작동시 - 보통(&amp;E)</source>
            <translation>Active - &amp;Normal</translation>
        </message>
        <message>
            <source>작동시 - 보통이하(&amp;R)</source>
            <translation>&amp;Active - Below normal</translation>
        </message>
        <message>
            <source>작동시 - 낮음(&amp;T)</source>
            <translation>Active - Lo&amp;w</translation>
        </message>
        <message>
            <source>비작동시 - 높음(&amp;A)</source>
            <translation>&amp;Inactive - High</translation>
        </message>
        <message>
            <source>비작동시 - 보통이상(&amp;S)</source>
            <translation>Inactive - Abo&amp;ve normal</translation>
        </message>
        <message>
            <source>비작동시 - 보통(&amp;D)</source>
            <translation>Inactive - N&amp;ormal</translation>
        </message>
        <message>
            <source>비작동시 - 보통이하(&amp;F)</source>
            <translation>Inactive - Below no&amp;rmal</translation>
        </message>
        <message>
            <source>비작동시 - 낮음(&amp;G)</source>
            <translation>Ina&amp;ctive - Low</translation>
        </message>
        <message>
            <source>최소화시 - 높음(&amp;Z)</source>
            <translation>&amp;Minimized - High</translation>
        </message>
        <message>
            <source>최소화시 - 보통이상(&amp;X)</source>
            <translation>Minimi&amp;zed - Above normal</translation>
        </message>
        <message>
            <source>최소화시 - 보통(&amp;C)</source>
            <translation>Minimiz&amp;ed - Normal</translation>
        </message>
        <message>
            <source>최소화시 - 보통이하(&amp;V)</source>
            <translation>Minimize&amp;d - Below normal</translation>
        </message>
        <message>
            <source>최소화시 - 낮음(&amp;B)</source>
            <translation>Minimized - &amp;Low</translation>
        </message>
        <message>
            <source>폴더비교 툴 by CRC (*.lft)</source>
            <translation>Folder Comparing Tool by CRC (*.lft)</translation>
        </message>
        <message>
            <source>형식1 (*.lst)</source>
            <translation>Format 1 (*.lst)</translation>
        </message>
        <message>
            <source>형식2 (*.alst)</source>
            <translation>Format 2 (*.alst)</translation>
        </message>
        <message>
            <source>우선순위(&amp;P)</source>
            <translation>&amp;Priority</translation>
        </message>
        <message>
            <source>この優先度に変えると元に戻せないため使えません</source>
            <translation>Unavailable: this priority could not be changed back</translation>
        </message>
        <message>
            <source>
MITライセンスで公開しています</source>
            <translation>
Released under the MIT License</translation>
        </message>
        <message>
            <source>버전정보      </source>
            <translation>About Velquist</translation>
        </message>
        <message>
            <source>Readmeを開けませんでした
</source>
            <translation>Could not open the Readme
</translation>
        </message>
        <message>
            <source>エラー発生</source>
            <translation>Error</translation>
        </message>
        <message>
            <source>次の行は名前が変換先のリストに正しく書けないため、変換されていません:
</source>
            <translation>These rows have names the new lists cannot hold exactly, so they were not converted as they stand:
</translation>
        </message>
        <message>
            <source>Webサイトを開けませんでした
</source>
            <translation>Could not open the web site
</translation>
        </message>
        <message>
            <source>正しく変換できました</source>
            <translation>Converted successfully</translation>
        </message>
        <message>
            <source>正常完了</source>
            <translation>Done</translation>
        </message>
        <message>
            <source>変換できませんでした</source>
            <translation>Could not convert</translation>
        </message>
        <message>
            <source>
をハッシュリストとして読み込みますか？</source>
            <translation>
Open this file as a hash list?</translation>
        </message>
        <message>
            <source>실행</source>
            <translation>Run</translation>
        </message>
        <message>
            <source>취소</source>
            <translation>Cancel</translation>
        </message>
        <message>
            <source>모든 해쉬 텍스트 파일</source>
            <translation>All hash lists</translation>
        </message>
        <message>
            <source>모든 파일 (*.*)       (*)</source>
            <translation>All files (*)</translation>
        </message>
        <message>
            <source>エラー情報</source>
            <translation>Error details</translation>
        </message>
        <message>
            <source>
Velquistライブラリ ver%1</source>
            <translation>
Velquist library ver%1</translation>
        </message>
        <message>
            <source>닫기</source>
            <translation>Close</translation>
        </message>
        <message>
            <source>処理中です。処理を中止して終了しますか？</source>
            <translation>A job is running. Cancel it and quit?</translation>
        </message>
        <message>
            <source>폴더 선택</source>
            <translation>Choose a folder</translation>
        </message>
        <message>
            <source>파일 선택</source>
            <translation>Choose files</translation>
        </message>
        <message>
            <source>
…ほか %1 件</source>
            <translation>
… and %1 more</translation>
        </message>
        <message>
            <source>%1 に %2 個のリスト</source>
            <translation>%2 lists in %1</translation>
        </message>
        <message>
            <source>(エラー番号 %1)</source>
            <translation>(error number %1)</translation>
        </message>
    </context>
    <context>
        <name>velquist::CBasicModeDlg</name>
        <message>
            <source>형식1(&amp;3)</source>
            <translation>Format 1(&amp;3)</translation>
        </message>
        <message>
            <source>형식2(&amp;4)</source>
            <translation>Format 2(&amp;4)</translation>
        </message>
        <message>
            <source>일시정지</source>
            <translation>Pause</translation>
        </message>
        <message>
            <source>継続</source>
            <translation>Resume</translation>
        </message>
        <message>
            <source>입력:</source>
            <translation>Input:</translation>
        </message>
        <message>
            <source>출력:</source>
            <translation>Output:</translation>
        </message>
        <message>
            <source>해쉬</source>
            <translation>Hash</translation>
        </message>
        <message>
            <source>출력형식</source>
            <translation>Output format</translation>
        </message>
        <message>
            <source>하위폴더 포함</source>
            <translation>Include subfolders</translation>
        </message>
        <message>
            <source>실행</source>
            <translation>Run</translation>
        </message>
        <message>
            <source>취소</source>
            <translation>Cancel</translation>
        </message>
        <message>
            <source>파일(&amp;F)</source>
            <translation>&amp;File</translation>
        </message>
        <message>
            <source>실행(&amp;R)</source>
            <translation>&amp;Run</translation>
        </message>
        <message>
            <source>취소(&amp;C)</source>
            <translation>&amp;Cancel</translation>
        </message>
        <message>
            <source>일시정지(&amp;S)</source>
            <translation>Pau&amp;se</translation>
        </message>
        <message>
            <source>파일읽기(&amp;I)...</source>
            <translation>Add &amp;Input Files...</translation>
        </message>
        <message>
            <source>파일내보내기(&amp;O)...</source>
            <translation>&amp;Output File...</translation>
        </message>
        <message>
            <source>비교(&amp;P)...</source>
            <translation>Com&amp;pare...</translation>
        </message>
        <message>
            <source>해쉬리스트 변경(&amp;H)...</source>
            <translation>Convert &amp;Hash List...</translation>
        </message>
        <message>
            <source>리스트모드로 변경(&amp;L)</source>
            <translation>Switch to &amp;List Mode</translation>
        </message>
        <message>
            <source>종료(&amp;X)</source>
            <translation>E&amp;xit</translation>
        </message>
        <message>
            <source>해쉬(&amp;H)</source>
            <translation>Ha&amp;sh</translation>
        </message>
        <message>
            <source>배타선택(&amp;R)</source>
            <translation>&amp;Only One at a Time</translation>
        </message>
        <message>
            <source>출력(&amp;O)</source>
            <translation>&amp;Output</translation>
        </message>
        <message>
            <source>출력형식(&amp;R)</source>
            <translation>Only One Fo&amp;rmat at a Time</translation>
        </message>
        <message>
            <source>옵션(&amp;T)</source>
            <translation>Op&amp;tions</translation>
        </message>
        <message>
            <source>항상 맨위에(&amp;T)</source>
            <translation>Always on &amp;Top</translation>
        </message>
        <message>
            <source>해쉬 소문자로(&amp;S)</source>
            <translation>Lowercase Hashe&amp;s</translation>
        </message>
        <message>
            <source>해쉬리스트 읽기 확인창 사용(&amp;Q)</source>
            <translation>&amp;Ask Before Opening Hash Lists</translation>
        </message>
        <message>
            <source>하위폴더 포함(&amp;F)</source>
            <translation>Include Sub&amp;folders</translation>
        </message>
        <message>
            <source>디스크에 직접접속하기(&amp;N)</source>
            <translation>&amp;Bypass the Disk Cache</translation>
        </message>
        <message>
            <source>도움말(&amp;E)</source>
            <translation>&amp;Help</translation>
        </message>
        <message>
            <source>Readme.txt 읽기(&amp;R)</source>
            <translation>&amp;Read Readme</translation>
        </message>
        <message>
            <source>Velquist의 웹사이트 보기(&amp;W)</source>
            <translation>Velquist &amp;Web Site</translation>
        </message>
        <message>
            <source>해쉬 계산속도 측정(&amp;S)...</source>
            <translation>Measure Hash &amp;Speed...</translation>
        </message>
        <message>
            <source>버젼정보(&amp;A)...</source>
            <translation>&amp;About Velquist...</translation>
        </message>
        <message>
            <source>継続(&amp;S)</source>
            <translation>Re&amp;sume</translation>
        </message>
        <message>
            <source>エラー発生</source>
            <translation>Error</translation>
        </message>
        <message>
            <source>処理が正常に完了しました</source>
            <translation>Completed successfully</translation>
        </message>
        <message>
            <source>通知</source>
            <translation>Notice</translation>
        </message>
        <message>
            <source>

次のファイルは名前がリストに正しく書けないため、検査では見つかりません:
</source>
            <translation>

These files have names the lists cannot hold exactly, so a check will not find them:
</translation>
        </message>
        <message>
            <source>Velquist %1% 完了 (一時停止中)</source>
            <translation>Velquist %1% done (paused)</translation>
        </message>
        <message>
            <source>Velquist %1% 完了</source>
            <translation>Velquist %1% done</translation>
        </message>
        <message>
            <source>입력파일 지정   </source>
            <translation>Choose Input Files</translation>
        </message>
        <message>
            <source>出力ファイル指定</source>
            <translation>Choose Output File</translation>
        </message>
        <message>
            <source>입력폴더를 지정해주세요       </source>
            <translation>Choose the Input Folder</translation>
        </message>
        <message>
            <source>出力フォルダを指定してください</source>
            <translation>Choose the Output Folder</translation>
        </message>
        <message>
            <source>0 바이트</source>
            <translation>0 bytes</translation>
        </message>
        <message>
            <source>0 파일   </source>
            <translation>0 files   </translation>
        </message>
        <message>
            <source>-- MB/s  남은 시간 -:--</source>
            <translation>-- MB/s  time left -:--</translation>
        </message>
        <message>
            <source>%1 MB/s  남은 시간 %2</source>
            <translation>%1 MB/s  time left %2</translation>
        </message>
        <message>
            <source>TaskTray(&amp;M)</source>
            <translation>&amp;Minimize to Tray</translation>
        </message>
        <message>
            <source>읽을 수 없는 파일은 건너뛰기(&amp;K)</source>
            <translation>S&amp;kip Unreadable Files</translation>
        </message>
        <message>
            <source>処理を開始できませんでした</source>
            <translation>Could not start the job</translation>
        </message>
        <message>
            <source>処理は完了しましたが、読めなかったものはリストにありません</source>
            <translation>Done, but what could not be read is not in the lists</translation>
        </message>
        <message>
            <source>フォルダ %1 (%2)</source>
            <translation>Folder %1 (%2)</translation>
        </message>
        <message>
            <source>

読めなかったため、次のものはリストにありません:
</source>
            <translation>

These could not be read and are not in the lists:
</translation>
        </message>
        <message numerus="yes">
            <source>%1 파일   </source>
            <translation>
                <numerusform>%1 file   </numerusform>
                <numerusform>%1 files   </numerusform>
            </translation>
        </message>
        <message numerus="yes">
            <source>%1 바이트</source>
            <translation>
                <numerusform>%1 byte</numerusform>
                <numerusform>%1 bytes</numerusform>
            </translation>
        </message>
        <message>
            <source>ハッシュを計算するファイルまたはフォルダを入力欄に指定してください</source>
            <translation>Name the files or folders to hash in the input box</translation>
        </message>
        <message>
            <source>書き出すハッシュリストのファイル名を出力欄に指定してください</source>
            <translation>Name the hash list to write in the output box</translation>
        </message>
        <message>
            <source>ハッシュの種類を1つ以上選んでください</source>
            <translation>Choose at least one hash</translation>
        </message>
        <message>
            <source>出力形式を1つ以上選んでください</source>
            <translation>Choose at least one output format</translation>
        </message>
    </context>
    <context>
        <name>velquist::CCompareDlg</name>
        <message>
            <source>ハッシュTextファイル指定</source>
            <translation>Choose the Hash List</translation>
        </message>
        <message>
            <source>比較対象ファイル指定</source>
            <translation>Choose Files to Check</translation>
        </message>
        <message>
            <source>비교</source>
            <translation>Compare</translation>
        </message>
        <message>
            <source>해쉬파일</source>
            <translation>Hash list</translation>
        </message>
        <message>
            <source>검사할 파일 또는 폴더</source>
            <translation>Files or folder to check</translation>
        </message>
        <message>
            <source>하위폴더 포함</source>
            <translation>Include subfolders</translation>
        </message>
        <message>
            <source>すべてのハッシュTextファイル</source>
            <translation>All hash lists</translation>
        </message>
        <message>
            <source>他のツールのチェックサムファイルは書かれた名前でファイルを開くため、この設定は使われません</source>
            <translation>Other tools&apos; checksum files name each file to open, so this setting does not apply</translation>
        </message>
    </context>
    <context>
        <name>velquist::CConvertDlg</name>
        <message>
            <source>해쉬리스트 변환</source>
            <translation>Convert Hash List</translation>
        </message>
        <message>
            <source>변환할 파일</source>
            <translation>List to convert</translation>
        </message>
        <message>
            <source>변환후 저장될 파일</source>
            <translation>Save converted list as</translation>
        </message>
        <message>
            <source>변환형식</source>
            <translation>Convert to</translation>
        </message>
        <message>
            <source>変換元</source>
            <translation>Choose the List to Convert</translation>
        </message>
        <message>
            <source>保存先</source>
            <translation>Save As</translation>
        </message>
        <message>
            <source>모든 해쉬 텍스트 파일</source>
            <translation>All hash lists</translation>
        </message>
    </context>
    <context>
        <name>velquist::CErrorPane</name>
        <message>
            <source>エラー情報</source>
            <translation>Error details</translation>
        </message>
        <message>
            <source>リストのファイルを探した場所: %1</source>
            <translation>The list&apos;s files were looked for in: %1</translation>
        </message>
    </context>
    <context>
        <name>velquist::CHashSpeedDlg</name>
        <message>
            <source>測定開始ボタンを押すと、この画面に計測した速度が表示されます。各ハッシュの速度の表示の後、CRC16を100としたその他のハッシュとの相対速度の比較が表示されます。

</source>
            <translation>Press Start to measure: the speed of each hash appears here, followed by a comparison of their relative speeds with CRC16 as 100.

</translation>
        </message>
        <message>
            <source>해쉬 계산속도 측정</source>
            <translation>Hash Speed</translation>
        </message>
        <message>
            <source>측정 시작</source>
            <translation>Start</translation>
        </message>
        <message>
            <source>닫기</source>
            <translation>Close</translation>
        </message>
        <message>
            <source>
比較 (sec)
</source>
            <translation>
Comparison (sec)
</translation>
        </message>
        <message>
            <source>
比較 (MB/s)
</source>
            <translation>
Comparison (MB/s)
</translation>
        </message>
    </context>
    <context>
        <name>velquist::CInputDlg</name>
        <message>
            <source>파일찾기        </source>
            <translation>Choose Files</translation>
        </message>
        <message>
            <source>입력폴더를 지정해주세요       </source>
            <translation>Choose the Input Folder</translation>
        </message>
        <message>
            <source>입력파일 선택</source>
            <translation>Input Files</translation>
        </message>
        <message>
            <source>읽을 파일이름</source>
            <translation>Files to read</translation>
        </message>
        <message>
            <source>하위폴더 포함</source>
            <translation>Include subfolders</translation>
        </message>
    </context>
    <context>
        <name>velquist::CListModeFrame</name>
        <message>
            <source>
に出力しました</source>
            <translation>
written</translation>
        </message>
        <message>
            <source>正常完了</source>
            <translation>Done</translation>
        </message>
        <message>
            <source>エラー発生</source>
            <translation>Error</translation>
        </message>
        <message>
            <source>ハッシュリストが読み込めませんでした</source>
            <translation>Could not read the hash list</translation>
        </message>
        <message>
            <source>エラー</source>
            <translation>Error</translation>
        </message>
        <message>
            <source>0 파일   </source>
            <translation>0 files   </translation>
        </message>
        <message>
            <source>0 바이트</source>
            <translation>0 bytes</translation>
        </message>
        <message>
            <source>파일(&amp;F)</source>
            <translation>&amp;File</translation>
        </message>
        <message>
            <source>파일읽기(&amp;I)...</source>
            <translation>Add &amp;Input Files...</translation>
        </message>
        <message>
            <source>해쉬리스트 출력(&amp;O)...</source>
            <translation>Write Hash &amp;List...</translation>
        </message>
        <message>
            <source>비교(&amp;P)...</source>
            <translation>Com&amp;pare...</translation>
        </message>
        <message>
            <source>해쉬리스트 변환(&amp;H)...</source>
            <translation>Convert &amp;Hash List...</translation>
        </message>
        <message>
            <source>실행(&amp;R)</source>
            <translation>&amp;Run</translation>
        </message>
        <message>
            <source>일시정지(&amp;S)</source>
            <translation>Pau&amp;se</translation>
        </message>
        <message>
            <source>취소(&amp;C)</source>
            <translation>&amp;Cancel</translation>
        </message>
        <message>
            <source>기본모드로 변경(&amp;B)</source>
            <translation>Switch to &amp;Basic Mode</translation>
        </message>
        <message>
            <source>종료(&amp;X)</source>
            <translation>E&amp;xit</translation>
        </message>
        <message>
            <source>해쉬(&amp;H)</source>
            <translation>Ha&amp;sh</translation>
        </message>
        <message>
            <source>배타선택(&amp;R)</source>
            <translation>&amp;Only One at a Time</translation>
        </message>
        <message>
            <source>표시(&amp;V)</source>
            <translation>&amp;View</translation>
        </message>
        <message>
            <source>폴더를 상대경로로표시(&amp;F)</source>
            <translation>Relative &amp;Folder Paths</translation>
        </message>
        <message>
            <source>해쉬를 소문자로표시(&amp;S)</source>
            <translation>Lowercase Hashe&amp;s</translation>
        </message>
        <message>
            <source>구분선 표시(&amp;G)</source>
            <translation>&amp;Grid Lines</translation>
        </message>
        <message>
            <source>폰트설정(&amp;O)...</source>
            <translation>F&amp;ont...</translation>
        </message>
        <message>
            <source>옵션(&amp;T)</source>
            <translation>Op&amp;tions</translation>
        </message>
        <message>
            <source>항상 맨위에(&amp;T)</source>
            <translation>Always on &amp;Top</translation>
        </message>
        <message>
            <source>해쉬리스트 읽기확인창 표시(&amp;Q)</source>
            <translation>As&amp;k Before Opening Hash Lists</translation>
        </message>
        <message>
            <source>하위폴더 포함(&amp;F)</source>
            <translation>Include Sub&amp;folders</translation>
        </message>
        <message>
            <source>디스크에 직접접속(&amp;N)</source>
            <translation>&amp;Bypass the Disk Cache</translation>
        </message>
        <message>
            <source>파일등록시 자동시작(&amp;A)</source>
            <translation>Start on &amp;Adding Files</translation>
        </message>
        <message>
            <source>도움말(&amp;E)</source>
            <translation>&amp;Help</translation>
        </message>
        <message>
            <source>Readme.txt 읽기(&amp;R)</source>
            <translation>&amp;Read Readme</translation>
        </message>
        <message>
            <source>Velquist의 웹사이트 표시(&amp;W)</source>
            <translation>Velquist &amp;Web Site</translation>
        </message>
        <message>
            <source>해쉬 계산속도 측정(&amp;S)...</source>
            <translation>Measure Hash &amp;Speed...</translation>
        </message>
        <message>
            <source>버젼정보(&amp;A)...</source>
            <translation>&amp;About Velquist...</translation>
        </message>
        <message>
            <source>모두 실행시작(&amp;A)</source>
            <translation>Run &amp;All</translation>
        </message>
        <message>
            <source>모두 재실행(&amp;R)</source>
            <translation>&amp;Rerun All</translation>
        </message>
        <message>
            <source>선택아이템 실행(&amp;G)</source>
            <translation>Run S&amp;elected</translation>
        </message>
        <message>
            <source>선택아이템 재실행(&amp;H)</source>
            <translation>Rer&amp;un Selected</translation>
        </message>
        <message>
            <source>선택아이템 취소(&amp;X)</source>
            <translation>Ca&amp;ncel Selected</translation>
        </message>
        <message>
            <source>모두 취소(&amp;C)</source>
            <translation>&amp;Cancel All</translation>
        </message>
        <message>
            <source>선택아이템 지우기(&amp;I)	Del</source>
            <translation>Re&amp;move Selected	Del</translation>
        </message>
        <message>
            <source>모두 지우기(&amp;D)</source>
            <translation>Remove A&amp;ll</translation>
        </message>
        <message>
            <source>이파일의 해쉬 출력(&amp;T)...</source>
            <translation>Wri&amp;te Hash List of These Files...</translation>
        </message>
        <message>
            <source>이파일의 해쉬 복사(&amp;B)</source>
            <translation>Copy Hash L&amp;ist of These Files</translation>
        </message>
        <message>
            <source>형식1(&amp;3)</source>
            <translation>Format 1(&amp;3)</translation>
        </message>
        <message>
            <source>형식2(&amp;4)</source>
            <translation>Format 2(&amp;4)</translation>
        </message>
        <message>
            <source>모든 해쉬(&amp;1)</source>
            <translation>All Hashes(&amp;1)</translation>
        </message>
        <message>
            <source>해쉬를 복사(&amp;H)</source>
            <translation>Copy &amp;Hash</translation>
        </message>
        <message>
            <source>파일기능(&amp;F)</source>
            <translation>&amp;Files</translation>
        </message>
        <message>
            <source>복사(&amp;C)	Ctrl+C</source>
            <translation>&amp;Copy	Ctrl+C</translation>
        </message>
        <message>
            <source>잘라내기(&amp;T)	Ctrl+X</source>
            <translation>Cu&amp;t	Ctrl+X</translation>
        </message>
        <message>
            <source>붙여넣기(&amp;P)	Ctrl+V</source>
            <translation>&amp;Paste	Ctrl+V</translation>
        </message>
        <message>
            <source>휴지통으로 이동(&amp;D)</source>
            <translation>&amp;Move to Trash</translation>
        </message>
        <message>
            <source>継続(&amp;S)</source>
            <translation>Re&amp;sume</translation>
        </message>
        <message>
            <source>比較モードを解除(&amp;P)</source>
            <translation>Leave Com&amp;pare Mode</translation>
        </message>
        <message>
            <source> ○:%1  △:%2  ×:%3  －:%4</source>
            <translation> ○:%1  △:%2  ×:%3  －:%4</translation>
        </message>
        <message>
            <source>ローカルのファイルではないため、次の項目は登録できません：
</source>
            <translation>These items are not local files and cannot be added:
</translation>
        </message>
        <message>
            <source>次のファイルはごみ箱に移動できませんでした：
</source>
            <translation>These files could not be moved to the trash:
</translation>
        </message>
        <message>
            <source>まだハッシュを計算していません</source>
            <translation>not hashed yet</translation>
        </message>
        <message>
            <source>

次のファイルはハッシュがないため出力していません：
</source>
            <translation>

These files have no hashes and were not written:
</translation>
        </message>
        <message>
            <source>一部未出力</source>
            <translation>Partly Written</translation>
        </message>
        <message>
            <source>リストに書かれたパス</source>
            <translation>the paths the list names</translation>
        </message>
        <message>
            <source>%1 (サブフォルダを含む)</source>
            <translation>%1 (with subfolders)</translation>
        </message>
        <message>
            <source>登録済みのファイル</source>
            <translation>the files in the list</translation>
        </message>
        <message numerus="yes">
            <source> %1 파일   </source>
            <translation>
                <numerusform> %1 file   </numerusform>
                <numerusform> %1 files   </numerusform>
            </translation>
        </message>
        <message numerus="yes">
            <source> %1 바이트</source>
            <translation>
                <numerusform> %1 byte</numerusform>
                <numerusform> %1 bytes</numerusform>
            </translation>
        </message>
        <message numerus="yes">
            <source>%n 個のファイルは登録済みのため追加しませんでした</source>
            <translation>
                <numerusform>%n file already in the list was not added again</numerusform>
                <numerusform>%n files already in the list were not added again</numerusform>
            </translation>
        </message>
        <message>
            <source>フォルダを読めません: %1 (%2)</source>
            <translation>Cannot read folder %1 (%2)</translation>
        </message>
        <message numerus="yes">
            <source>%n 個のフォルダを読めませんでした</source>
            <translation>
                <numerusform>%n folder could not be read</numerusform>
                <numerusform>%n folders could not be read</numerusform>
            </translation>
        </message>
    </context>
    <context>
        <name>velquist::COutputDlg</name>
        <message>
            <source>出力ファイル指定</source>
            <translation>Choose Output File</translation>
        </message>
        <message>
            <source>出力フォルダを指定してください</source>
            <translation>Choose the Output Folder</translation>
        </message>
        <message>
            <source>해쉬 리스트 작성</source>
            <translation>Write Hash List</translation>
        </message>
        <message>
            <source>출력할 파일이름</source>
            <translation>File to write</translation>
        </message>
        <message>
            <source>출력형식</source>
            <translation>Output format</translation>
        </message>
    </context>
    <context>
        <name>velquist::CProgressStatusBar</name>
        <message>
            <source>0 파일   </source>
            <translation>0 files   </translation>
        </message>
        <message>
            <source>0 바이트</source>
            <translation>0 bytes</translation>
        </message>
    </context>
</TS>
