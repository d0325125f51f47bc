// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/widgets/instrument_names.h"

#include <QCoreApplication>
#include <array>

#include "core/drum_lists.h"

namespace pulsimo {

namespace {

// In the order of the entries' indexes; the notes are the list's own.
constexpr std::array<const char*, InstrumentCount> EnglishNames = {
    QT_TRANSLATE_NOOP("pulsimo::Instruments", "35 Acoustic Bass Drum"),
    QT_TRANSLATE_NOOP("pulsimo::Instruments", "36 Bass Drum 1"),
    QT_TRANSLATE_NOOP("pulsimo::Instruments", "37 Side Stick"),
    QT_TRANSLATE_NOOP("pulsimo::Instruments", "38 Acoustic Snare"),
    QT_TRANSLATE_NOOP("pulsimo::Instruments", "39 Hand Clap"),
    QT_TRANSLATE_NOOP("pulsimo::Instruments", "40 Electric Snare"),
    QT_TRANSLATE_NOOP("pulsimo::Instruments", "41 Low Floor Tom"),
    QT_TRANSLATE_NOOP("pulsimo::Instruments", "42 Closed Hi-Hat"),
    QT_TRANSLATE_NOOP("pulsimo::Instruments", "43 High Floor Tom"),
    QT_TRANSLATE_NOOP("pulsimo::Instruments", "44 Pedal Hi-Hat"),
    QT_TRANSLATE_NOOP("pulsimo::Instruments", "45 Low Tom"),
    QT_TRANSLATE_NOOP("pulsimo::Instruments", "46 Open Hi-Hat"),
    QT_TRANSLATE_NOOP("pulsimo::Instruments", "47 Low-Mid Tom"),
    QT_TRANSLATE_NOOP("pulsimo::Instruments", "48 Hi-Mid Tom"),
    QT_TRANSLATE_NOOP("pulsimo::Instruments", "49 Crash Cymbal 1"),
    QT_TRANSLATE_NOOP("pulsimo::Instruments", "50 High Tom"),
    QT_TRANSLATE_NOOP("pulsimo::Instruments", "51 Ride Cymbal 1"),
    QT_TRANSLATE_NOOP("pulsimo::Instruments", "52 Chinese Cymbal"),
    QT_TRANSLATE_NOOP("pulsimo::Instruments", "53 Ride Bell"),
    QT_TRANSLATE_NOOP("pulsimo::Instruments", "54 Tambourine"),
    QT_TRANSLATE_NOOP("pulsimo::Instruments", "55 Splash Cymbal"),
    QT_TRANSLATE_NOOP("pulsimo::Instruments", "56 Cowbell"),
    QT_TRANSLATE_NOOP("pulsimo::Instruments", "57 Crash Cymbal 2"),
    QT_TRANSLATE_NOOP("pulsimo::Instruments", "58 Vibraslap"),
    QT_TRANSLATE_NOOP("pulsimo::Instruments", "59 Ride Cymbal 2"),
    QT_TRANSLATE_NOOP("pulsimo::Instruments", "60 Hi Bongo"),
    QT_TRANSLATE_NOOP("pulsimo::Instruments", "61 Low Bongo"),
    QT_TRANSLATE_NOOP("pulsimo::Instruments", "62 Mute Hi Conga"),
    QT_TRANSLATE_NOOP("pulsimo::Instruments", "63 Open Hi Conga"),
    QT_TRANSLATE_NOOP("pulsimo::Instruments", "64 Low Conga"),
    QT_TRANSLATE_NOOP("pulsimo::Instruments", "65 High Timbale"),
    QT_TRANSLATE_NOOP("pulsimo::Instruments", "66 Low Timbale"),
    QT_TRANSLATE_NOOP("pulsimo::Instruments", "67 High Agogo"),
    QT_TRANSLATE_NOOP("pulsimo::Instruments", "68 Low Agogo"),
    QT_TRANSLATE_NOOP("pulsimo::Instruments", "69 Cabasa"),
    QT_TRANSLATE_NOOP("pulsimo::Instruments", "70 Maracas"),
    QT_TRANSLATE_NOOP("pulsimo::Instruments", "71 Short Whistle"),
    QT_TRANSLATE_NOOP("pulsimo::Instruments", "72 Long Whistle"),
    QT_TRANSLATE_NOOP("pulsimo::Instruments", "73 Short Guiro"),
    QT_TRANSLATE_NOOP("pulsimo::Instruments", "74 Long Guiro"),
    QT_TRANSLATE_NOOP("pulsimo::Instruments", "75 Claves"),
    QT_TRANSLATE_NOOP("pulsimo::Instruments", "76 High Wood Block"),
    QT_TRANSLATE_NOOP("pulsimo::Instruments", "77 Low Wood Block"),
    QT_TRANSLATE_NOOP("pulsimo::Instruments", "78 Mute Cuica"),
    QT_TRANSLATE_NOOP("pulsimo::Instruments", "79 Open Cuica"),
    QT_TRANSLATE_NOOP("pulsimo::Instruments", "80 Mute Triangle"),
    QT_TRANSLATE_NOOP("pulsimo::Instruments", "81 Open Triangle"),
    QT_TRANSLATE_NOOP("pulsimo::Instruments", "27 High Q"),
    QT_TRANSLATE_NOOP("pulsimo::Instruments", "28 Slap"),
    QT_TRANSLATE_NOOP("pulsimo::Instruments", "29 Scratch Push"),
    QT_TRANSLATE_NOOP("pulsimo::Instruments", "30 Scratch Pull"),
    QT_TRANSLATE_NOOP("pulsimo::Instruments", "31 Sticks"),
    QT_TRANSLATE_NOOP("pulsimo::Instruments", "32 Square Click"),
    QT_TRANSLATE_NOOP("pulsimo::Instruments", "33 Metronome Click"),
    QT_TRANSLATE_NOOP("pulsimo::Instruments", "34 Metronome Bell"),
    QT_TRANSLATE_NOOP("pulsimo::Instruments", "82 Shaker"),
    QT_TRANSLATE_NOOP("pulsimo::Instruments", "83 Jingle Bell"),
    QT_TRANSLATE_NOOP("pulsimo::Instruments", "84 Belltree"),
    QT_TRANSLATE_NOOP("pulsimo::Instruments", "85 Castanets"),
    QT_TRANSLATE_NOOP("pulsimo::Instruments", "86 Mute Surdo"),
    QT_TRANSLATE_NOOP("pulsimo::Instruments", "87 Open Surdo"),
};

}  // namespace

// The index is a position in EnglishNames, not a note number. The table starts with notes 35 to
// 81, goes on with 27 to 34 and ends with 82 to 87. So index 5 gives "40 Electric Snare", 46 gives
// "81 Open Triangle", 47 gives "27 High Q" and 55 gives "82 Shaker". InstrumentCount fixes the
// table's size: a name too many does not compile, but a name too few does, and leaves a null
// pointer at the end.
QString InstrumentName(int index) {
  // An index outside the table gives a null string, which shows as empty text; that covers the -1
  // Qt's lists use for no selection. The test must come before the cast below, which would turn -1
  // into a huge position.
  if (index < 0 || index >= InstrumentCount) return QString();
  // Translated on each call, so a translator installed later takes effect the next time a name is
  // asked for. QT_TRANSLATE_NOOP in the table only marks the names for the translation tools and
  // leaves them in English. The context here must be the same as in those marks, or no translation
  // is found. The English text, number included, is the key: changing a name's spelling in the
  // table cuts it off from its translation until the catalogue follows. Where no translation is
  // found, the English name itself comes back.
  return QCoreApplication::translate("pulsimo::Instruments", EnglishNames[static_cast<std::size_t>(index)]);
}

}  // namespace pulsimo
