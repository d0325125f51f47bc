<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>pulsimo::TCommandLine</name>
    <message>
        <source>Auditions the drum sounds of a GS MIDI sound module with a looping one-bar pattern.</source>
        <translation>GS 対応 MIDI 音源のドラム音を、1 小節のパターンを繰り返して試聴します。</translation>
    </message>
    <message>
        <source>pattern</source>
        <translation>パターン</translation>
    </message>
    <message>
        <source>A pattern file (.dat) to open at start-up.</source>
        <translation>起動時に開くパターンファイル (.dat)。</translation>
    </message>
    <message>
        <source>[pattern.dat]</source>
        <translation>[パターン.dat]</translation>
    </message>
    <message>
        <source>Try &apos;pulsimo --help&apos; for more information.</source>
        <translation>詳しくは &apos;pulsimo --help&apos; を実行してください。</translation>
    </message>
    <message>
        <source>Give one pattern file only.</source>
        <translation>パターンファイルは 1 つだけ指定してください。</translation>
    </message>
    <message>
        <source>No display to show the window on (neither WAYLAND_DISPLAY nor DISPLAY is set).</source>
        <translation>ウィンドウを表示するディスプレイがありません (WAYLAND_DISPLAY も DISPLAY も設定されていません)。</translation>
    </message>
    <message>
        <source>Shows this help.</source>
        <translation>このヘルプを表示します。</translation>
    </message>
    <message>
        <source>Shows the version and the licence.</source>
        <translation>バージョンとライセンスを表示します。</translation>
    </message>
</context>
<context>
    <name>pulsimo::TExportBars</name>
    <message>
        <source>Bars (1 to %1):</source>
        <translation>小節数 (1 から %1):</translation>
    </message>
    <message>
        <source>Loop: exactly the bars long, the tail folded onto the start</source>
        <translation>ループ: ちょうど小節の長さにし、余韻を始めに重ねる</translation>
    </message>
    <message>
        <source>Bars must be a whole number from 1 to %1</source>
        <translation>小節数は 1 から %1 までの整数にしてください</translation>
    </message>
</context>
<context>
    <name>pulsimo::TExportProgress</name>
    <message>
        <source>Rendering the WAV file...</source>
        <translation>WAV ファイルを書き出しています...</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>Export WAV</source>
        <translation>WAV ファイルに書き出す</translation>
    </message>
</context>
<context>
    <name>pulsimo::TForm1</name>
    <message>
        <source>&amp;File</source>
        <translation>ファイル(&amp;F)</translation>
    </message>
    <message>
        <source>&amp;Open...</source>
        <translation>開く(&amp;O)</translation>
    </message>
    <message>
        <source>&amp;Save...</source>
        <translation>保存(&amp;S)</translation>
    </message>
    <message>
        <source>&amp;Clear all</source>
        <translation>全消去(&amp;C)</translation>
    </message>
    <message>
        <source>Se&amp;ttings</source>
        <translation>設定(&amp;T)</translation>
    </message>
    <message>
        <source>Sound&amp;Font...</source>
        <translation>SoundFont(&amp;F)...</translation>
    </message>
    <message>
        <source>Mute</source>
        <translation>Mute</translation>
    </message>
    <message>
        <source>Drum Instrument</source>
        <translation>Drum Instrument</translation>
    </message>
    <message>
        <source>Velocity</source>
        <translation>Velocity</translation>
    </message>
    <message>
        <source>N R P N</source>
        <translation>N R P N</translation>
    </message>
    <message>
        <source>Tempo</source>
        <translation>Tempo</translation>
    </message>
    <message>
        <source>Drum Set</source>
        <translation>Drum Set</translation>
    </message>
    <message>
        <source> Play </source>
        <translation> Play </translation>
    </message>
    <message>
        <source>Volume</source>
        <translation>Volume</translation>
    </message>
    <message>
        <source>MIDI Device</source>
        <translation>MIDI Device</translation>
    </message>
    <message>
        <source>Data files (*.dat)</source>
        <translation>データファイル (*.dat)</translation>
    </message>
    <message>
        <source>SoundFont</source>
        <translation>SoundFont</translation>
    </message>
    <message>
        <source>SoundFont files (*.sf2);;All files (*)</source>
        <translation>SoundFont ファイル (*.sf2);;すべてのファイル (*)</translation>
    </message>
    <message>
        <source>Export &amp;MIDI file...</source>
        <translation>MIDI ファイルに書き出す(&amp;M)...</translation>
    </message>
    <message>
        <source>Export &amp;WAV...</source>
        <translation>WAV ファイルに書き出す(&amp;W)...</translation>
    </message>
    <message>
        <source>&amp;Quit</source>
        <translation>終了(&amp;Q)</translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation>編集(&amp;E)</translation>
    </message>
    <message>
        <source>&amp;Undo</source>
        <translation>元に戻す(&amp;U)</translation>
    </message>
    <message>
        <source>&amp;Redo</source>
        <translation>やり直し(&amp;R)</translation>
    </message>
    <message>
        <source>Untitled</source>
        <translation>無題</translation>
    </message>
    <message>
        <source>Export WAV</source>
        <translation>WAV ファイルに書き出す</translation>
    </message>
    <message>
        <source>Export MIDI file</source>
        <translation>MIDI ファイルに書き出す</translation>
    </message>
    <message>
        <source>WAV files (*.wav)</source>
        <translation>WAV ファイル (*.wav)</translation>
    </message>
    <message>
        <source>MIDI files (*.mid)</source>
        <translation>MIDI ファイル (*.mid)</translation>
    </message>
</context>
<context>
    <name>pulsimo::TForm2</name>
    <message>
        <source>Drum Instrument Pitch Course</source>
        <translation>Drum Instrument Pitch Course</translation>
    </message>
    <message>
        <source>Drum Instrument TVA Level</source>
        <translation>Drum Instrument TVA Level</translation>
    </message>
    <message>
        <source>Drum Instrument Panpot</source>
        <translation>Drum Instrument Panpot</translation>
    </message>
    <message>
        <source>Drum Instrument Reverb Send Level</source>
        <translation>Drum Instrument Reverb Send Level</translation>
    </message>
    <message>
        <source>Drum Instrument Chorus Send Level</source>
        <translation>Drum Instrument Chorus Send Level</translation>
    </message>
    <message>
        <source>Drum Instrument Delay Send Level</source>
        <translation>Drum Instrument Delay Send Level</translation>
    </message>
    <message>
        <source>NRPN</source>
        <translation>NRPN</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Chancel</source>
        <translation>Chancel</translation>
    </message>
</context>
<context>
    <name>pulsimo::TQtMessageBoxes</name>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>pulsimo::TQuestions</name>
    <message>
        <source>The pattern &quot;%1&quot; has changes that are not saved.</source>
        <translation>パターン「%1」には保存していない変更があります。</translation>
    </message>
    <message>
        <source>Save them first?</source>
        <translation>先に保存しますか?</translation>
    </message>
</context>
<context>
    <name>pulsimo::TSoundFontLoading</name>
    <message>
        <source>Loading the SoundFont...</source>
        <translation>SoundFont を読み込んでいます...</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>SoundFont</source>
        <translation>SoundFont</translation>
    </message>
</context>
</TS>
