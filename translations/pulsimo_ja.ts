<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>pulsimo::Instruments</name>
    <message>
        <source>35 Acoustic Bass Drum</source>
        <translation>35 Acoustic Bass Drum</translation>
    </message>
    <message>
        <source>36 Bass Drum 1</source>
        <translation>36 Bass Drum 1</translation>
    </message>
    <message>
        <source>37 Side Stick</source>
        <translation>37 Side Stick</translation>
    </message>
    <message>
        <source>38 Acoustic Snare</source>
        <translation>38 Acoustic Snare</translation>
    </message>
    <message>
        <source>39 Hand Clap</source>
        <translation>39 Hand clap</translation>
    </message>
    <message>
        <source>40 Electric Snare</source>
        <translation>40 Electoric Snare</translation>
    </message>
    <message>
        <source>41 Low Floor Tom</source>
        <translation>41 Low Floor Tom</translation>
    </message>
    <message>
        <source>42 Closed Hi-Hat</source>
        <translation>42 Closed Hi-Hat</translation>
    </message>
    <message>
        <source>43 High Floor Tom</source>
        <translation>43 High Floor Tom</translation>
    </message>
    <message>
        <source>44 Pedal Hi-Hat</source>
        <translation>44 Pedal Hi-Hat</translation>
    </message>
    <message>
        <source>45 Low Tom</source>
        <translation>45 Loe Tom</translation>
    </message>
    <message>
        <source>46 Open Hi-Hat</source>
        <translation>46 Open Hi-Hat</translation>
    </message>
    <message>
        <source>47 Low-Mid Tom</source>
        <translation>47 Loe Mid Tom</translation>
    </message>
    <message>
        <source>48 Hi-Mid Tom</source>
        <translation>48 Hi Mid Tom</translation>
    </message>
    <message>
        <source>49 Crash Cymbal 1</source>
        <translation>49 Crash Cymbal 1</translation>
    </message>
    <message>
        <source>50 High Tom</source>
        <translation>50 High Tom</translation>
    </message>
    <message>
        <source>51 Ride Cymbal 1</source>
        <translation>51 Ride Cymbal 1</translation>
    </message>
    <message>
        <source>52 Chinese Cymbal</source>
        <translation>52 Chinees Cymbal</translation>
    </message>
    <message>
        <source>53 Ride Bell</source>
        <translation>53 Ride Bell</translation>
    </message>
    <message>
        <source>54 Tambourine</source>
        <translation>54 Tambourine</translation>
    </message>
    <message>
        <source>55 Splash Cymbal</source>
        <translation>55 Splash Cymbal</translation>
    </message>
    <message>
        <source>56 Cowbell</source>
        <translation>56 Cowbell</translation>
    </message>
    <message>
        <source>57 Crash Cymbal 2</source>
        <translation>57 Crash Cymbal 2</translation>
    </message>
    <message>
        <source>58 Vibraslap</source>
        <translation>58 Vibraslap</translation>
    </message>
    <message>
        <source>59 Ride Cymbal 2</source>
        <translation>59 Ride Cymbal 2</translation>
    </message>
    <message>
        <source>60 Hi Bongo</source>
        <translation>60 Hi Bongo</translation>
    </message>
    <message>
        <source>61 Low Bongo</source>
        <translation>61 Low Bongo</translation>
    </message>
    <message>
        <source>62 Mute Hi Conga</source>
        <translation>62 Mute Hi Conga</translation>
    </message>
    <message>
        <source>63 Open Hi Conga</source>
        <translation>63 Open Hi Conga</translation>
    </message>
    <message>
        <source>64 Low Conga</source>
        <translation>64 Low Conga</translation>
    </message>
    <message>
        <source>65 High Timbale</source>
        <translation>65 High Timbale</translation>
    </message>
    <message>
        <source>66 Low Timbale</source>
        <translation>66 Low Timbale</translation>
    </message>
    <message>
        <source>67 High Agogo</source>
        <translation>67 High Agogo</translation>
    </message>
    <message>
        <source>68 Low Agogo</source>
        <translation>68 Low Agogo</translation>
    </message>
    <message>
        <source>69 Cabasa</source>
        <translation>69 Cabassa</translation>
    </message>
    <message>
        <source>70 Maracas</source>
        <translation>70 Maracas</translation>
    </message>
    <message>
        <source>71 Short Whistle</source>
        <translation>71 Short Whistle</translation>
    </message>
    <message>
        <source>72 Long Whistle</source>
        <translation>72 Long Whistle</translation>
    </message>
    <message>
        <source>73 Short Guiro</source>
        <translation>73 Short Guiro</translation>
    </message>
    <message>
        <source>74 Long Guiro</source>
        <translation>74 Long Guiro</translation>
    </message>
    <message>
        <source>75 Claves</source>
        <translation>75 Claves</translation>
    </message>
    <message>
        <source>76 High Wood Block</source>
        <translation>76 High Wood Block</translation>
    </message>
    <message>
        <source>77 Low Wood Block</source>
        <translation>77 Low Wood Block</translation>
    </message>
    <message>
        <source>78 Mute Cuica</source>
        <translation>78 Mute Cuica</translation>
    </message>
    <message>
        <source>79 Open Cuica</source>
        <translation>79 Open Cuica</translation>
    </message>
    <message>
        <source>80 Mute Triangle</source>
        <translation>80 Mute Triangle</translation>
    </message>
    <message>
        <source>81 Open Triangle</source>
        <translation>81 Open Triangle</translation>
    </message>
    <message>
        <source>27 High Q</source>
        <translation>27 High Q</translation>
    </message>
    <message>
        <source>28 Slap</source>
        <translation>28 Slap</translation>
    </message>
    <message>
        <source>29 Scratch Push</source>
        <translation>29 Scratch Push</translation>
    </message>
    <message>
        <source>30 Scratch Pull</source>
        <translation>30 Scratch Pull</translation>
    </message>
    <message>
        <source>31 Sticks</source>
        <translation>31 Sticks</translation>
    </message>
    <message>
        <source>32 Square Click</source>
        <translation>32 Square Click</translation>
    </message>
    <message>
        <source>33 Metronome Click</source>
        <translation>33 Metronome Click</translation>
    </message>
    <message>
        <source>34 Metronome Bell</source>
        <translation>34 Metronome Bell</translation>
    </message>
    <message>
        <source>82 Shaker</source>
        <translation>82 Shaker</translation>
    </message>
    <message>
        <source>83 Jingle Bell</source>
        <translation>83 Jingle Bell</translation>
    </message>
    <message>
        <source>84 Belltree</source>
        <translation>84 Belltree</translation>
    </message>
    <message>
        <source>85 Castanets</source>
        <translation>85 Castanets</translation>
    </message>
    <message>
        <source>86 Mute Surdo</source>
        <translation>86 Mute Surdo</translation>
    </message>
    <message>
        <source>87 Open Surdo</source>
        <translation>87 Open Surdo</translation>
    </message>
</context>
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
    <message>
        <source>Drum setup as SysEx</source>
        <translation>ドラムセットアップを SysEx で</translation>
    </message>
    <message>
        <source>The tracks&apos; sounds as GS drum setup messages in the setup bar, and no NRPN before the hits</source>
        <translation>トラックの音色を GS ドラムセットアップのメッセージとして準備の小節に入れ、ヒットの前に NRPN を送りません</translation>
    </message>
    <message>
        <source>16-bit</source>
        <translation>16 ビット</translation>
    </message>
    <message>
        <source>24-bit</source>
        <translation>24 ビット</translation>
    </message>
    <message>
        <source>32-bit float (cannot clip)</source>
        <translation>32 ビット浮動小数点 (クリップしません)</translation>
    </message>
    <message>
        <source>Samples:</source>
        <translation>サンプル:</translation>
    </message>
    <message>
        <source>Gain in dB (-60 to 20):</source>
        <translation>ゲイン dB (-60 から 20):</translation>
    </message>
    <message>
        <source>The gain must be a number of dB from -60 to 20</source>
        <translation>ゲインは -60 から 20 までの dB の数にしてください</translation>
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
    <message>
        <source>&amp;New</source>
        <translation>新規(&amp;N)</translation>
    </message>
    <message>
        <source>Open &amp;Recent</source>
        <translation>最近使ったファイル(&amp;R)</translation>
    </message>
    <message>
        <source>&amp;Save</source>
        <translation>保存(&amp;S)</translation>
    </message>
    <message>
        <source>Save &amp;As...</source>
        <translation>名前を付けて保存(&amp;A)...</translation>
    </message>
    <message>
        <source>&amp;Audition on choice</source>
        <translation>選んだら試聴(&amp;A)</translation>
    </message>
    <message>
        <source>Start with a &amp;basic kit</source>
        <translation>基本キットで始める(&amp;B)</translation>
    </message>
    <message>
        <source>Click here or press %1 to hear track %1</source>
        <translation>ここをクリックするか %1 を押すとトラック %1 を試聴します</translation>
    </message>
    <message>
        <source>Click to set the tempo back to 120</source>
        <translation>クリックでテンポを 120 に戻します</translation>
    </message>
    <message>
        <source>Click to set the volume back to 100</source>
        <translation>クリックでボリュームを 100 に戻します</translation>
    </message>
    <message>
        <source>Track %1 has no instrument: its steps make no sound</source>
        <translation>トラック %1 には楽器がないため、ステップは鳴りません</translation>
    </message>
    <message>
        <source>SoundFont files (*.sf2 *.sf3);;All files (*)</source>
        <translation>SoundFont ファイル (*.sf2 *.sf3);;すべてのファイル (*)</translation>
    </message>
    <message>
        <source>Playing: %1</source>
        <translation>再生中: %1</translation>
    </message>
    <message>
        <source>MIDI &amp;input: play and choose by key</source>
        <translation>MIDI 入力: 鍵盤で試聴・選択(&amp;I)</translation>
    </message>
    <message>
        <source>&amp;Connect MIDI input</source>
        <translation>MIDI 入力の接続(&amp;C)</translation>
    </message>
    <message>
        <source>Cannot connect %1</source>
        <translation>%1 に接続できません</translation>
    </message>
    <message>
        <source>No MIDI sources</source>
        <translation>MIDI 入力元がありません</translation>
    </message>
    <message>
        <source>Note %1 is not in the instrument list</source>
        <translation>ノート %1 は楽器リストにありません</translation>
    </message>
    <message>
        <source>Note %1</source>
        <translation>ノート %1</translation>
    </message>
    <message>
        <source>%1, track %2</source>
        <translation>%1、トラック %2</translation>
    </message>
    <message>
        <source>%1 (not in the SoundFont)</source>
        <translation>%1 (SoundFont にありません)</translation>
    </message>
    <message>
        <source>Export &amp;drum setup...</source>
        <translation>ドラムセットアップを書き出す(&amp;D)...</translation>
    </message>
    <message>
        <source>T&amp;ools</source>
        <translation>ツール(&amp;O)</translation>
    </message>
    <message>
        <source>&amp;Send drum setup</source>
        <translation>ドラムセットアップを送る(&amp;S)</translation>
    </message>
    <message>
        <source>Sends the tracks&apos; sounds to the device as GS drum setup messages, while stopped</source>
        <translation>停止中に、トラックの音色を GS ドラムセットアップのメッセージでデバイスへ送ります</translation>
    </message>
    <message>
        <source>Send only &amp;changed values (for 5-pin MIDI)</source>
        <translation>変わった値だけを送る(&amp;C) (5 ピン MIDI 向け)</translation>
    </message>
    <message>
        <source>The busiest step sends %1 bytes, %2 ms on a 5-pin MIDI cable: longer than a step (%3 ms), so a device on one lags</source>
        <translation>いちばん多いステップは %1 バイト送り、5 ピン MIDI ケーブルで %2 ms かかります。1 ステップ (%3 ms) より長いため、そのケーブルにつないだデバイスは遅れます</translation>
    </message>
    <message>
        <source>The busiest step sends %1 bytes, %2 ms on a 5-pin MIDI cable: longer than a step (%3 ms), so a device on one lags; Settings &gt; Send only changed values shortens it</source>
        <translation>いちばん多いステップは %1 バイト送り、5 ピン MIDI ケーブルで %2 ms かかります。1 ステップ (%3 ms) より長いため、そのケーブルにつないだデバイスは遅れます。設定 &gt; 変わった値だけを送る で短くなります</translation>
    </message>
    <message>
        <source>No track has an instrument: there is no drum setup</source>
        <translation>楽器のあるトラックがないため、ドラムセットアップはありません</translation>
    </message>
    <message>
        <source>Export drum setup</source>
        <translation>ドラムセットアップを書き出す</translation>
    </message>
    <message>
        <source>GS system exclusive files (*.syx)</source>
        <translation>GS システムエクスクルーシブ ファイル (*.syx)</translation>
    </message>
    <message>
        <source>Drum setup sent: the kit and %1 messages, %2 ms apart</source>
        <translation>ドラムセットアップを送りました: キットと %1 個のメッセージを %2 ms 間隔で</translation>
    </message>
    <message>
        <source>Choose by MIDI key</source>
        <translation>MIDI キーで選ぶ</translation>
    </message>
    <message>
        <source>Open E&amp;xample</source>
        <translation>例を開く(&amp;X)</translation>
    </message>
    <message>
        <source>Choose an instrument for a track, or File &gt; Open Example</source>
        <translation>トラックの楽器を選ぶか、ファイル &gt; 例を開く を選んでください</translation>
    </message>
    <message>
        <source>Track %1 has no instrument</source>
        <translation>トラック %1 には楽器がありません</translation>
    </message>
    <message>
        <source>Exported %1: the drum setup</source>
        <translation>%1 を書き出しました: ドラムセットアップ</translation>
    </message>
    <message>
        <source>Exported %1: 1 bar, %2 s</source>
        <translation>%1 を書き出しました: 1 小節、%2 秒</translation>
    </message>
    <message>
        <source>Exported %1: %2 bars, %3 s</source>
        <translation>%1 を書き出しました: %2 小節、%3 秒</translation>
    </message>
    <message>
        <source>&amp;Import drum part from a MIDI file...</source>
        <translation>MIDI ファイルからドラムパートを読み込む(&amp;I)...</translation>
    </message>
    <message>
        <source>Import drum part from a MIDI file</source>
        <translation>MIDI ファイルからドラムパートを読み込む</translation>
    </message>
    <message>
        <source>MIDI files (*.mid *.midi)</source>
        <translation>MIDI ファイル (*.mid *.midi)</translation>
    </message>
    <message>
        <source>Export drum setup into a MIDI file</source>
        <translation>ドラムセットアップを MIDI ファイルに入れる</translation>
    </message>
    <message>
        <source>Export drum setup into a MIDI fi&amp;le...</source>
        <translation>ドラムセットアップを MIDI ファイルに入れる(&amp;L)...</translation>
    </message>
    <message>
        <source>Reading the drum setup from the module...</source>
        <translation>音源からドラムセットアップを読み込んでいます...</translation>
    </message>
    <message>
        <source>&amp;Get drum setup from module</source>
        <translation>音源からドラムセットアップを読み込む(&amp;G)</translation>
    </message>
    <message>
        <source>Asks the GS module on the device for the tracks&apos; sounds; its MIDI out goes to Pulsimo:in</source>
        <translation>デバイスの GS 音源にトラックの音を尋ねます。音源の MIDI 出力は Pulsimo:in につなぎます</translation>
    </message>
    <message>
        <source>Instrument of track %1</source>
        <translation>トラック %1 の楽器</translation>
    </message>
    <message>
        <source>Velocity of track %1</source>
        <translation>トラック %1 のベロシティ</translation>
    </message>
    <message>
        <source>A whole number from 0 to 127</source>
        <translation>0 から 127 の整数</translation>
    </message>
    <message>
        <source>Velocity of track %1, one up or down</source>
        <translation>トラック %1 のベロシティを 1 ずつ上下</translation>
    </message>
    <message>
        <source>NRPN of track %1</source>
        <translation>トラック %1 の NRPN</translation>
    </message>
    <message>
        <source>The track&apos;s six drum instrument parameters</source>
        <translation>トラックの 6 つのドラム楽器パラメータ</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>停止</translation>
    </message>
    <message>
        <source>Play</source>
        <translation>再生</translation>
    </message>
    <message>
        <source>Beats a minute, a whole number from 1 to 999</source>
        <translation>1 分あたりの拍数、1 から 999 の整数</translation>
    </message>
    <message>
        <source>Tempo, one up or down</source>
        <translation>テンポを 1 ずつ上下</translation>
    </message>
    <message>
        <source>The channel volume, 0 to 127</source>
        <translation>チャンネルのボリューム、0 から 127</translation>
    </message>
    <message>
        <source>Track %1, muted</source>
        <translation>トラック %1、ミュート</translation>
    </message>
    <message>
        <source>Track %1, not muted</source>
        <translation>トラック %1、ミュートなし</translation>
    </message>
    <message>
        <source>no instrument</source>
        <translation>楽器なし</translation>
    </message>
    <message>
        <source>Track %1, %2, step %3, set</source>
        <translation>トラック %1、%2、ステップ %3、オン</translation>
    </message>
    <message>
        <source>Track %1, %2, step %3, not set</source>
        <translation>トラック %1、%2、ステップ %3、オフ</translation>
    </message>
    <message>
        <source>&amp;Follow JACK transport</source>
        <translation>JACK トランスポートに従う(&amp;F)</translation>
    </message>
    <message>
        <source>&amp;Module</source>
        <translation>音源モジュール(&amp;M)</translation>
    </message>
    <message>
        <source>&amp;GS</source>
        <translation>&amp;GS</translation>
    </message>
    <message>
        <source>&amp;XG</source>
        <translation>&amp;XG</translation>
    </message>
</context>
<context>
    <name>pulsimo::TForm2</name>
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
        <source>Drum Instrument Pitch Coarse</source>
        <translation>Drum Instrument Pitch Course</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Chancel</translation>
    </message>
    <message>
        <source>no instrument</source>
        <translation>楽器なし</translation>
    </message>
    <message>
        <source>NRPN - Track %1: %2</source>
        <translation>NRPN - トラック %1: %2</translation>
    </message>
    <message>
        <source>random</source>
        <translation>ランダム</translation>
    </message>
    <message>
        <source>0 to 127: semitones from the instrument&apos;s pitch, 64 as it stands</source>
        <translation>0 から 127: 楽器の音程からの半音数、64 でそのまま</translation>
    </message>
    <message>
        <source>0 to 127: the instrument&apos;s level</source>
        <translation>0 から 127: 楽器の音量</translation>
    </message>
    <message>
        <source>0 random, 1 hard left to 127 hard right, 64 in the middle</source>
        <translation>0 はランダム、1 が左端から 127 が右端、64 が中央</translation>
    </message>
    <message>
        <source>0 to 127: how much goes to the reverb</source>
        <translation>0 から 127: リバーブに送る量</translation>
    </message>
    <message>
        <source>0 to 127: how much goes to the chorus</source>
        <translation>0 から 127: コーラスに送る量</translation>
    </message>
    <message>
        <source>0 to 127: how much goes to the delay</source>
        <translation>0 から 127: ディレイに送る量</translation>
    </message>
    <message>
        <source>Drum Instrument Filter Cutoff</source>
        <translation>Drum Instrument Filter Cutoff</translation>
    </message>
    <message>
        <source>Drum Instrument Filter Resonance</source>
        <translation>Drum Instrument Filter Resonance</translation>
    </message>
    <message>
        <source>Drum Instrument EG Attack Rate</source>
        <translation>Drum Instrument EG Attack Rate</translation>
    </message>
    <message>
        <source>Drum Instrument EG Decay Rate</source>
        <translation>Drum Instrument EG Decay Rate</translation>
    </message>
    <message>
        <source>Drum Instrument Pitch Fine</source>
        <translation>Drum Instrument Pitch Fine</translation>
    </message>
    <message>
        <source>Drum Instrument Variation Send Level</source>
        <translation>Drum Instrument Variation Send Level</translation>
    </message>
    <message>
        <source>0 to 127: the filter&apos;s cutoff from the instrument&apos;s, 64 as it stands</source>
        <translation>0 から 127: 楽器のフィルターのカットオフからの変化、64 でそのまま</translation>
    </message>
    <message>
        <source>0 to 127: the filter&apos;s resonance from the instrument&apos;s, 64 as it stands</source>
        <translation>0 から 127: 楽器のフィルターのレゾナンスからの変化、64 でそのまま</translation>
    </message>
    <message>
        <source>0 to 127: the attack&apos;s rate from the instrument&apos;s, 64 as it stands</source>
        <translation>0 から 127: 楽器のアタックの速さからの変化、64 でそのまま</translation>
    </message>
    <message>
        <source>0 to 127: the decay&apos;s rate from the instrument&apos;s, 64 as it stands</source>
        <translation>0 から 127: 楽器のディケイの速さからの変化、64 でそのまま</translation>
    </message>
    <message>
        <source>0 to 127: the pitch in fine steps from the instrument&apos;s, 64 as it stands</source>
        <translation>0 から 127: 楽器の音程からの細かな変化、64 でそのまま</translation>
    </message>
    <message>
        <source>0 to 127: how much goes to the variation</source>
        <translation>0 から 127: バリエーションに送る量</translation>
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
